"""Loopback HTTP servers that play GitHub, GitLab and Bitbucket at self-hosted
base addresses, answering exactly the requests the provider library sends
(GitHub and GitLab GraphQL, Bitbucket REST 2.0) for a few repositories and
open pull/merge requests, and counting what they are asked.

A request the library would not send (another path, method, query document or
field list) is answered with 400, so a change on either side shows.
"""
import base64
import json
import threading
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

    def __init__(self, path_prefix):
        self.prefix = path_prefix
        self.requests = {}
        self.lock = threading.Lock()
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

    def _answer(self, handler, method):
        length = int(handler.headers.get("Content-Length") or 0)
        body = handler.rfile.read(length) if length else b""
        try:
            kind, status, answer = self.route(method, handler.path, handler.headers, body)
        except (ValueError, KeyError) as error:
            kind, status, answer = "malformed", 400, {"message": str(error)}
        with self.lock:
            self.requests[kind] = self.requests.get(kind, 0) + 1
        payload = json.dumps(answer).encode()
        handler.send_response(status)
        handler.send_header("Content-Type", "application/json; charset=utf-8")
        handler.send_header("Content-Length", str(len(payload)))
        handler.end_headers()
        handler.wfile.write(payload)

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
    """GET under <base> with basic credentials; pages chained by "next".

    As Bitbucket Cloud does with an API token, it takes the Atlassian account's
    e-mail address as the user part of the credentials, and its account check
    reports the Bitbucket user name, which the pull-request path then takes;
    the user name does not sign in."""

    USERNAME = "carl"

    def __init__(self, email, token):
        super().__init__("/2.0")
        self.credentials = "Basic " + base64.b64encode(f"{email}:{token}".encode()).decode()
        origin = "https://bitbucket.test"
        self.repositories = [
            {"uuid": "{r-1}", "full_name": "carl/cafe-api",
             "links": {"html": {"href": origin + "/carl/cafe-api"}}},
            {"uuid": "{r-2}", "full_name": "carl/ops-scripts",
             "links": {"html": {"href": origin + "/carl/ops-scripts"}}},
        ]
        self.pull_requests = [
            {"id": 1, "title": "Crème option for the API",
             "destination": {"repository": {"full_name": "carl/cafe-api", "uuid": "{r-1}"}},
             "links": {"html": {"href": origin + "/carl/cafe-api/pull-requests/1"}}},
        ]

    def items(self):
        return self.repositories + self.pull_requests

    def route(self, method, path, headers, body):
        if method != "GET":
            return "unknown", 400, {"message": "not a GET"}
        if headers.get("Authorization") != self.credentials:
            return "unauthorized", 401, {"type": "error", "error": {"message": "Unauthorized"}}
        address = urllib.parse.urlsplit(path)
        query = urllib.parse.parse_qs(address.query, keep_blank_values=True, strict_parsing=True)
        query = {name: values[0] for name, values in query.items()}
        if address.path == self.prefix + "/user" and query == {"fields": "username"}:
            return "account", 200, {"username": self.USERNAME}
        if address.path == self.prefix + "/repositories":
            expected = {"role": "member", "fields": BITBUCKET_REPOSITORY_FIELDS, "pagelen": "100"}
            return self.page("repositories", address.path, query, expected, self.repositories, 1)
        if address.path == f"{self.prefix}/pullrequests/{self.USERNAME}":
            expected = {"state": "open", "fields": BITBUCKET_PULL_REQUEST_FIELDS, "pagelen": "50"}
            return self.page("mergeRequests", address.path, query, expected, self.pull_requests, 50)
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
