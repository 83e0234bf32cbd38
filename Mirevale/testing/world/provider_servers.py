"""Loopback HTTP servers that play GitHub, GitLab and Bitbucket at self-hosted
base addresses, answering exactly the requests the provider library sends
(GitHub and GitLab GraphQL, Bitbucket REST 2.0) for a few repositories and
open pull/merge requests, and counting what they are asked. A server may
also play a slow provider: it answers its lists after a delay, or holds them
until the test lets them go, and tells how many were open at once.

A request the library would not send (another path, method, query document or
field list) is answered with 400, so a change on either side shows.
"""
import base64
import json
import select
import socket
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# The GraphQL documents are told apart by their first selections.
GITHUB_ACCOUNT = "viewer {\n    login"
GITHUB_REPOSITORIES = "repositories(first: 100, after: $afterCursor, ownerAffiliations: " \
                      "[OWNER, COLLABORATOR, ORGANIZATION_MEMBER])"
GITHUB_PULL_REQUESTS = "pullRequests(first: 100, after: $afterCursor, states: [OPEN])"
GITLAB_ACCOUNT = "currentUser {\n    username"
GITLAB_PROJECTS = "projects(membership: true, first: 100, after: $afterCursor)"
GITLAB_MERGE_REQUESTS = "authoredMergeRequests(state: opened)"

BITBUCKET_REPOSITORY_FIELDS = "values.uuid,values.full_name,values.links.html,next"
BITBUCKET_PULL_REQUEST_FIELDS = ("values.id,values.title,values.destination.repository.full_name,"
                                 "values.destination.repository.uuid,values.links.html,next")


class ProviderServer:
    """One provider on 127.0.0.1 at a free port; `requests` counts what it answered by kind."""

    LISTS = ("repositories", "mergeRequests")

    def __init__(self, path_prefix):
        self.prefix = path_prefix
        self.requests = {}
        self.lock = threading.Lock()
        # A slow provider: lists answered this many seconds late, or held
        # while `released` is clear; the connections of held lists by kind.
        self.delay = 0.0
        self.released = threading.Event()
        self.released.set()
        self.open = {}
        self.most_open = {}
        self.hung_up = {}
        self.arrivals = []  # (time.monotonic(), kind) of every request
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                server._answer(self, "GET")

            def do_POST(self):
                server._answer(self, "POST")

            def log_message(self, *arguments):
                pass

        self.http = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.http.daemon_threads = True
        self.thread = threading.Thread(target=self.http.serve_forever, daemon=True)
        self.thread.start()

    @property
    def origin(self):
        return f"http://127.0.0.1:{self.http.server_address[1]}"

    @property
    def base_url(self):
        return self.origin + self.prefix

    def count(self, kind=None):
        with self.lock:
            return self.requests.get(kind, 0) if kind else sum(self.requests.values())

    def close(self):
        self.http.shutdown()
        self.http.server_close()

    def hold(self):
        """From now on list answers wait for release(); one whose client hangs up is dropped."""
        self.released.clear()

    def release(self):
        self.released.set()

    def most_open_at_once(self, kind):
        """The most list requests of the kind open together: held, their client still there."""
        with self.lock:
            return self.most_open.get(kind, 0)

    def hang_ups(self, kind):
        """How many held requests of the kind their client gave up on."""
        with self.lock:
            return self.hung_up.get(kind, 0)

    @staticmethod
    def _closed(connection):
        """Whether the client has closed its end: the socket reads as at its end."""
        try:
            readable, _, _ = select.select([connection], [], [], 0)
            return bool(readable) and connection.recv(1, socket.MSG_PEEK) == b""
        except OSError:
            return True

    def _delay_list(self, kind, connection):
        """Holds one list answer until release() and then `delay` seconds more;
        False when its client hung up meanwhile. A client that timed out
        closed its connection before it asked again, so the connections still
        open when a request comes are those it is waiting on."""
        with self.lock:
            waiting = self.open.setdefault(kind, [])
            waiting[:] = [other for other in waiting if not self._closed(other)]
            waiting.append(connection)
            self.most_open[kind] = max(self.most_open.get(kind, 0), len(waiting))
        try:
            while not self.released.wait(0.02):
                if self._closed(connection):
                    with self.lock:
                        self.hung_up[kind] = self.hung_up.get(kind, 0) + 1
                    return False
            time.sleep(self.delay)
            return True
        finally:
            with self.lock:
                if connection in self.open[kind]:
                    self.open[kind].remove(connection)

    def _answer(self, handler, method):
        length = int(handler.headers.get("Content-Length") or 0)
        body = handler.rfile.read(length) if length else b""
        try:
            kind, status, answer = self.route(method, handler.path, handler.headers, body)
        except (ValueError, KeyError) as error:
            kind, status, answer = "malformed", 400, {"message": str(error)}
        with self.lock:
            self.requests[kind] = self.requests.get(kind, 0) + 1
            self.arrivals.append((time.monotonic(), kind))
        if kind in self.LISTS and not self._delay_list(kind, handler.connection):
            handler.close_connection = True
            return
        payload = json.dumps(answer).encode()
        try:
            handler.send_response(status)
            handler.send_header("Content-Type", "application/json; charset=utf-8")
            handler.send_header("Content-Length", str(len(payload)))
            handler.end_headers()
            handler.wfile.write(payload)
        except (BrokenPipeError, ConnectionResetError):
            # The client stopped waiting for this answer.
            handler.close_connection = True

    def route(self, method, path, headers, body):
        raise NotImplementedError


class GraphQLServer(ProviderServer):
    """POST <base>/graphql with {"query", "variables"} and a bearer token."""

    def __init__(self, token):
        super().__init__("/api")
        self.token = token

    def route(self, method, path, headers, body):
        if method != "POST" or path != self.prefix + "/graphql":
            return "unknown", 400, {"message": f"no such endpoint: {method} {path}"}
        if headers.get("Content-Type") != "application/json" or \
                headers.get("Accept") != "application/json; charset=utf-8":
            return "unknown", 400, {"message": "unexpected content headers"}
        if headers.get("Authorization") != "Bearer " + self.token:
            return "unauthorized", 401, {"message": "Bad credentials"}
        request = json.loads(body)
        return self.query(request["query"], request["variables"])


def page_of(nodes, cursor, size):
    """The nodes after the cursor (an index written as text), a page at a time."""
    start = int(cursor) if cursor else 0
    end = start + size
    return nodes[start:end], {"endCursor": str(end), "hasNextPage": end < len(nodes)}


class GitHubServer(GraphQLServer):
    LOGIN = "ana"
    PAGE = 2  # the library asks for 100; a smaller page makes it follow the cursor

    def __init__(self, token):
        super().__init__(token)
        origin = "https://github.test"
        self.repositories = [
            {"id": "R_1", "nameWithOwner": "ana/café-finder", "url": origin + "/ana/cafe-finder"},
            {"id": "R_2", "nameWithOwner": "ana/dotfiles", "url": origin + "/ana/dotfiles"},
            {"id": "R_3", "nameWithOwner": "acme/web.site", "url": origin + "/acme/web.site"},
        ]
        self.pull_requests = [
            {"id": "PR_1", "title": "Add café opening hours", "viewerDidAuthor": True,
             "url": origin + "/ana/cafe-finder/pull/4",
             "headRepository": {"nameWithOwner": "ana/café-finder"}},
            {"id": "PR_2", "title": "Fix typo in README", "viewerDidAuthor": True,
             "url": origin + "/acme/web.site/pull/9",
             "headRepository": {"nameWithOwner": "acme/web.site"}},
        ]

    def items(self):
        return self.repositories + self.pull_requests

    def query(self, document, variables):
        if GITHUB_ACCOUNT in document and variables == {}:
            return "account", 200, {"data": {"viewer": {"login": self.LOGIN}}}
        for kind, marker, nodes in (("repositories", GITHUB_REPOSITORIES, self.repositories),
                                    ("mergeRequests", GITHUB_PULL_REQUESTS, self.pull_requests)):
            if marker in document and set(variables) == {"afterCursor"}:
                page, info = page_of(nodes, variables["afterCursor"], self.PAGE)
                connection = "repositories" if kind == "repositories" else "pullRequests"
                return kind, 200, {"data": {"viewer": {connection: {
                    "nodes": page, "pageInfo": info, "totalCount": len(nodes)}}}}
        return "unknown", 400, {"message": "unexpected query"}


class GitLabServer(GraphQLServer):
    USERNAME = "bea"
    USER_ID = "gid://gitlab/User/7"
    PAGE = 100

    def __init__(self, token):
        super().__init__(token)
        origin = "https://gitlab.test"
        self.projects = [
            {"id": "gid://gitlab/Project/1", "nameWithNamespace": "Béa / Crème brûlée",
             "webUrl": origin + "/bea/creme-brulee"},
            {"id": "gid://gitlab/Project/2", "nameWithNamespace": "Kitchen / Café.Menu",
             "webUrl": origin + "/kitchen/cafe.menu"},
        ]
        other = {"id": "gid://gitlab/User/9"}
        self.authored = [
            {"id": "gid://gitlab/MergeRequest/11", "title": "Caramelise the crème brûlée",
             "webUrl": origin + "/bea/creme-brulee/-/merge_requests/3",
             "project": {"nameWithNamespace": "Béa / Crème brûlée"},
             "author": {"id": self.USER_ID}},
        ]
        self.assigned = []
        self.review_requested = [
            {"id": "gid://gitlab/MergeRequest/12", "title": "CAFÉ menu/prices-update",
             "webUrl": origin + "/kitchen/cafe.menu/-/merge_requests/5",
             "project": {"nameWithNamespace": "Kitchen / Café.Menu"}, "author": other},
        ]

    def items(self):
        return self.projects + self.authored + self.assigned + self.review_requested

    def query(self, document, variables):
        if GITLAB_ACCOUNT in document and variables == {}:
            return "account", 200, {"data": {"currentUser": {"username": self.USERNAME}}}
        if GITLAB_PROJECTS in document and set(variables) == {"afterCursor"}:
            page, info = page_of(self.projects, variables["afterCursor"], self.PAGE)
            return "repositories", 200, {"data": {
                "currentUser": {"id": self.USER_ID},
                "projects": {"nodes": page, "pageInfo": info}}}
        if GITLAB_MERGE_REQUESTS in document and variables is None:
            return "mergeRequests", 200, {"data": {"currentUser": {
                "id": self.USER_ID,
                "authoredMergeRequests": {"nodes": self.authored},
                "assignedMergeRequests": {"nodes": self.assigned},
                "reviewRequestedMergeRequests": {"nodes": self.review_requested}}}}
        return "unknown", 400, {"message": "unexpected query"}


class BitbucketServer(ProviderServer):
    """GET under <base> with basic credentials, as Bitbucket Cloud answers
    since April 2026: repositories and pull requests per workspace, the user's
    workspaces listed page by page, pages chained by "next"; the listings
    across workspaces answer 410.

    As Bitbucket Cloud does with an API token, it takes the Atlassian account's
    e-mail address as the user part of the credentials; its account check
    reports the Bitbucket user name, which the lists show, and the user's UUID,
    under which the pull requests are asked for. The user name does not sign
    in, nor does an app password: those are refused with 401."""

    USERNAME = "carl"
    UUID = "{c4a1c4a1-0000-4000-8000-00000000ca41}"
    WORKSPACE_PAGE = 2  # the library asks for 100; a smaller page makes it follow "next"
    REMOVED = {"type": "error", "error": {
        "message": "CHANGE-2770 - Functionality has been deprecated",
        "detail": "Please read the changelog entry for more details.",
        "data": {"announcement_url":
                 "https://developer.atlassian.com/cloud/bitbucket/changelog#CHANGE-2770"}}}

    def __init__(self, email, token):
        super().__init__("/2.0")
        self.credentials = "Basic " + base64.b64encode(f"{email}:{token}".encode()).decode()
        origin = "https://bitbucket.test"

        def repository(uuid, name):
            return {"uuid": uuid, "full_name": name,
                    "links": {"html": {"href": f"{origin}/{name}"}}}

        def pull_request(number, title, uuid, name):
            return {"id": number, "title": title,
                    "destination": {"repository": {"full_name": name, "uuid": uuid}},
                    "links": {"html": {"href": f"{origin}/{name}/pull-requests/{number}"}}}

        # Workspace slug: (repositories, the user's open pull requests); the
        # first is the one whose requests count as the listing's ("repositories",
        # "mergeRequests"), the others' as "repositories in <slug>" and so on.
        self.workspaces = {
            "carl": ([repository("{r-1}", "carl/cafe-api")],
                     [pull_request(1, "Crème option for the API", "{r-1}", "carl/cafe-api")]),
            "bakery": ([repository("{r-2}", "bakery/ops-scripts")],
                       [pull_request(4, "Rotate the oven logs", "{r-2}", "bakery/ops-scripts")]),
            "dormant": ([], []),
        }
        # Workspaces that refuse their listings with 403, as one behind an IP
        # allow-list does to a user away from its network.
        self.refusing = set()

    def items(self):
        return [item for repositories, pull_requests in self.workspaces.values()
                for item in repositories + pull_requests]

    def route(self, method, path, headers, body):
        if method != "GET":
            return "unknown", 400, {"message": "not a GET"}
        if headers.get("Authorization") != self.credentials:
            return "unauthorized", 401, {"type": "error", "error": {"message": "Unauthorized"}}
        address = urllib.parse.urlsplit(path)
        query = urllib.parse.parse_qs(address.query, keep_blank_values=True, strict_parsing=True)
        query = {name: values[0] for name, values in query.items()}
        segments = [urllib.parse.unquote(part) for part in
                    address.path[len(self.prefix) + 1:].split("/")] \
            if address.path.startswith(self.prefix + "/") else []
        if segments in (["repositories"], ["workspaces"]) or segments[:1] == ["pullrequests"]:
            return "removed", 410, self.REMOVED
        if segments == ["user"] and query in ({"fields": "username,uuid"}, {"fields": "uuid"}):
            return "account", 200, {"username": self.USERNAME, "uuid": self.UUID}
        if segments == ["user", "workspaces"]:
            expected = {"fields": "values.workspace.slug,next", "pagelen": "100"}
            slugs = [{"type": "workspace_access", "workspace": {"slug": slug}}
                     for slug in self.workspaces]
            return self.page("workspaces", address.path, query, expected, slugs,
                             self.WORKSPACE_PAGE)
        first = next(iter(self.workspaces))
        if len(segments) >= 2 and segments[0] in ("repositories", "workspaces") and \
                segments[1] in self.refusing:
            return "refused in " + segments[1], 403, {
                "type": "error", "error": {"message": "Access denied from your IP address"}}
        if len(segments) == 2 and segments[0] == "repositories" and \
                segments[1] in self.workspaces:
            kind = "repositories" + ("" if segments[1] == first else " in " + segments[1])
            expected = {"role": "member", "fields": BITBUCKET_REPOSITORY_FIELDS, "pagelen": "100"}
            return self.page(kind, address.path, query, expected,
                             self.workspaces[segments[1]][0], 1)
        if len(segments) == 4 and segments[0] == "workspaces" and \
                segments[1] in self.workspaces and segments[2:] == ["pullrequests", self.UUID]:
            kind = "mergeRequests" + ("" if segments[1] == first else " in " + segments[1])
            expected = {"state": "open", "fields": BITBUCKET_PULL_REQUEST_FIELDS, "pagelen": "50"}
            return self.page(kind, address.path, query, expected,
                             self.workspaces[segments[1]][1], 50)
        return "unknown", 400, {"message": f"no such endpoint: {path}"}

    def page(self, kind, path, query, expected, values, size):
        start = int(query.pop("page", "1")) - 1
        if query != expected:
            return "unknown", 400, {"message": f"unexpected parameters {sorted(query)}"}
        begin = start * size
        answer = {"values": values[begin:begin + size]}
        if begin + size < len(values):
            following = dict(expected, page=str(start + 2))
            answer["next"] = self.origin + path + "?" + urllib.parse.urlencode(following)
        return kind, 200, answer


class Providers:
    """The three servers, each with one valid credential."""

    def __init__(self, github_token, gitlab_token, bitbucket_email, bitbucket_token):
        self.github = GitHubServer(github_token)
        self.gitlab = GitLabServer(gitlab_token)
        self.bitbucket = BitbucketServer(bitbucket_email, bitbucket_token)
        self.all = (self.github, self.gitlab, self.bitbucket)

    def address_of(self, name):
        """The web address of the repository or pull/merge request of that name or title."""
        for server in self.all:
            for item in server.items():
                if name in (item.get("nameWithOwner"), item.get("nameWithNamespace"),
                            item.get("full_name"), item.get("title")):
                    return item.get("url") or item.get("webUrl") or item["links"]["html"]["href"]
        raise KeyError(name)

    def counts(self, kind):
        return tuple(server.count(kind) for server in self.all)

    def close(self):
        for server in self.all:
            server.close()
