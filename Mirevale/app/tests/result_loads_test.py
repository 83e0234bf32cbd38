#!/usr/bin/python3
"""The real program's result loads against loopback providers that hold their
answers, with the accounts written straight into the world's keyring as a
hand-edited item would be (desktop-world.sh --keyring --xvfb --accessibility):

- tab switches and refreshes while a provider holds its answer join the call
  under way, or the one next call, instead of piling up, and the tab on
  display still shows its results once the provider answers;
- two entries of the item with one account id (in either letter case) are two
  rows: the second shows its own details, is not loaded, and "Remove" removes
  it and nothing else from the item;
- the pins of an entry that cannot be read stay when a load rewrites the pins;
- an account removed while its provider is slow is asked for nothing more,
  and the others' results show at once, however many removals came before.

The accounts tab with a repeat selected is saved to $ARTIFACTS.
"""
import base64
import json
import time
import unittest

import accessibility
from accessibility import key, wait_for_results
from desktop_session import (CTRL_SHIFT_SPACE, read_settings, remove_settings, screenshot, step,
                             wait_for, write_settings)
import keyring_item
from program_test_case import ProgramTestCase
from provider_servers import Providers

GITHUB_TOKEN = "ghp-result-loads"
GITLAB_TOKEN = "glpat-result-loads"
SECRETS = (GITHUB_TOKEN, GITLAB_TOKEN)
ACCOUNT_ID = "5F0C2A9E-7B41-4C8D-9E2F-3A6B1D4C8E70"
REPOSITORIES = ["ana/café-finder", "ana/dotfiles", "acme/web.site"]
TAB_SWITCHES = 24  # an even number: the Repositories tab is on display at the end
REFRESHES = 10
SLOW_ID = "9D3E6B2A-4C1F-4E8A-B7D0-2F5A8C1E6B93"
REMOVALS_BEFORE = 16  # as many as the background queue has threads


def entry(account_id, provider, server, token, username):
    """One account entry as the program writes it, compact."""
    return json.dumps({"id": account_id, "provider": provider, "url": server.base_url,
                       "token": token, "username": username},
                      separators=(",", ":"), ensure_ascii=False).encode()


def item_id(account_id, provider_id):
    """A result's id as the library makes it: its account's id and the provider's id, in Base64."""
    return base64.b64encode(f"{account_id}-{provider_id}".encode()).decode()


def count(app, *messages):
    """How many of the program's log lines are one of these."""
    return sum(app.messages().count(message) for message in messages)


class ResultLoadsTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.providers = Providers(GITHUB_TOKEN, GITLAB_TOKEN, "carl@example.com", "ATATT-loads")
        self.addCleanup(self.providers.close)
        # One page a list: each call is one request.
        self.providers.github.PAGE = 100
        accessibility.add_keys("eacute")
        remove_settings()
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
        self.addCleanup(keyring_item.delete)

    def store(self, *entries):
        """Writes the item as an editor would, with spaces between the entries; its bytes."""
        item = b"[" + b",\n  ".join(entries) + b"]"
        keyring_item.write(item)
        return item

    def github_entry(self, account_id=ACCOUNT_ID):
        return entry(account_id, "github", self.providers.github, GITHUB_TOKEN, "ana")

    @staticmethod
    def settled_loads(app):
        """How many loads started, once each has made a provider call or joined one."""
        started = count(app, *(
            f"[search] default: load results (loader: AnyDataLoader<{kind}>, reload cache: false)"
            for kind in ("Repository", "MergeRequest")))
        fetched = count(app, *(f"[search] info: {line}" for line in (
            "fetch repositories", "fetch merge requests", "join the fetch of repositories under way",
            "join the fetch of merge requests under way")))
        return started if started and started == fetched else None

    def test_tab_switches_join_the_call_under_way(self):
        github = self.providers.github
        self.store(self.github_entry())
        github.hold()
        app, tree = self.start()
        panel = accessibility.show_panel(tree)

        step(f"{TAB_SWITCHES} tab switches while GitHub holds its answers")
        key(*["Tab"] * TAB_SWITCHES)
        wait_for("every switch", lambda: count(app, *(
            f"[search] debug: switch to tab: {tab}" for tab in ("Repositories", "Merge requests")))
            == TAB_SWITCHES)
        # A tab switched away before its view showed loads nothing.
        loads = wait_for("every load fetched or joined", lambda: self.settled_loads(app))
        wait_for("the call at GitHub", lambda: github.count("repositories"))
        print(f"{loads} loads; requests at GitHub: {github.count('repositories')} for "
              f"repositories, {github.count('mergeRequests')} for merge requests "
              f"({github.hang_ups('repositories') + github.hang_ups('mergeRequests')} given up)",
              flush=True)
        # A call given up (the library's time limit) may be followed by
        # another, never joined by more at once.
        self.assertEqual(github.most_open_at_once("repositories"), 1)
        self.assertLessEqual(github.most_open_at_once("mergeRequests"), 1)

        step("GitHub answers: the tab on display shows its results")
        given_up = len([line for line in app.messages()
                        if line.startswith("[search] error: failed to load results")])
        github.release()
        if given_up:
            # Held past the library's time limit on a loaded machine: the
            # tab shows the failure, and a refresh gets the answer.
            print(f"{given_up} loads gave up while held; refreshing", flush=True)
            key("ctrl+r")
        wait_for_results(panel, REPOSITORIES)
        key("Escape")
        self.quit(app, SECRETS)

    def test_refreshes_share_the_next_call(self):
        github = self.providers.github
        self.store(self.github_entry())
        app, tree = self.start()
        panel = accessibility.show_panel(tree)
        wait_for_results(panel, REPOSITORIES)
        self.assertEqual(github.count("repositories"), 1)

        step(f"{REFRESHES} refreshes while GitHub holds its answers")
        github.hold()
        key(*["ctrl+r"] * REFRESHES)
        wait_for("every refresh", lambda: count(
            app, "[search] default: load results (loader: AnyDataLoader<Repository>, "
                 "reload cache: true)") == REFRESHES)
        # The first makes a call; the others wait for the one next call.
        wait_for("every refresh fetched or waiting", lambda: count(
            app, "[search] info: fetch repositories again after the fetch under way")
            == REFRESHES - 1)
        wait_for("the first refresh's call", lambda: github.count("repositories") >= 2)
        self.assertEqual(github.most_open_at_once("repositories"), 1)

        step("GitHub answers: the one next call follows, and the list shows its answer")
        github.release()
        wait_for("the next call", lambda: github.count("repositories") == 3)
        wait_for("the last refresh done",
                 lambda: count(app, "[search] info: finished loading results") == 2)
        wait_for_results(panel, REPOSITORIES)
        self.assertEqual(github.count("repositories"), 3)
        key("Escape")
        self.quit(app, SECRETS)

    def test_repeated_ids_are_rows_of_their_own(self):
        first = self.github_entry()
        # The same id in small letters, for another account at GitLab.
        repeat = entry(ACCOUNT_ID.lower(), "gitlab", self.providers.gitlab, GITLAB_TOKEN, "bea")
        self.store(first, repeat)
        app, tree = self.start()

        step("the panel lists the first account's results; the repeat is not asked")
        panel = accessibility.show_panel(tree)
        wait_for_results(panel, REPOSITORIES)
        self.assertEqual(self.providers.gitlab.count(), 0)
        key("Escape")

        step("the repeat's row shows its own details")
        window = self.accounts_tab(tree)
        rows = wait_for("two rows", lambda: [row for row in window.find_all(role="list item")
                                             if row.name.startswith("127.0.0.1")])
        self.assertEqual([row.name for row in rows], ["127.0.0.1, ana", "127.0.0.1, bea"])
        rows[1].click()
        wait_for("the repeat's user name",
                 lambda: window.find(description="Username value").text() == "bea")
        self.assertEqual(window.find(description="URL value").text(),
                         self.providers.gitlab.base_url)
        window.find("An account above has the same id, so this one is not loaded. It is kept as "
                    "stored until you remove it.")
        accessibility.settle()
        screenshot("accounts-repeated-id.png")

        step('"Remove" removes the repeat, and nothing else')
        window.find("Remove selected account", "push button").click()
        wait_for("one row", lambda: [row.name for row in window.find_all(role="list item")]
                 == ["127.0.0.1, ana"])
        self.assertEqual(keyring_item.read(), b"[" + first + b"]")
        self.assertEqual(self.providers.gitlab.count(), 0)
        self.quit(app, SECRETS)

    def slow_gitlab(self, delay, pages=1):
        """GitLab answers each list `delay` seconds late; its projects take
        `pages` pages of one."""
        gitlab = self.providers.gitlab
        gitlab.delay = delay
        gitlab.PAGE = 1
        gitlab.projects = [{"id": f"gid://gitlab/Project/{n}", "nameWithNamespace": f"Slow / p{n}",
                            "webUrl": f"https://gitlab.test/slow/p{n}"} for n in range(pages)]
        return entry(SLOW_ID, "gitlab", gitlab, GITLAB_TOKEN, "slow")

    @staticmethod
    def remove_account(window, username):
        """Selects the account's row in the Accounts tab and removes it."""
        name = "127.0.0.1, " + username
        row = wait_for(name, lambda: next((row for row in window.find_all(role="list item")
                                           if row.name == name), None))
        row.click()
        wait_for(f"{username} selected",
                 lambda: window.find(description="Username value").text() == username)
        window.find("Remove selected account", "push button").click()
        wait_for(f"{username} removed", lambda: name not in [
            row.name for row in window.find_all(role="list item")])

    def test_removing_a_slow_account_shows_the_others_at_once(self):
        gitlab = self.providers.gitlab
        # Every page late, and always another: its call would run to the library's limit.
        slow = self.slow_gitlab(5.0, pages=100000)
        github_accounts = [entry(f"{n:08X}-0000-4000-8000-000000000000", "github",
                                 self.providers.github, GITHUB_TOKEN, f"gh{n:02}")
                           for n in range(REMOVALS_BEFORE + 1)]
        self.store(slow, *github_accounts)
        app, tree = self.start()
        accessibility.show_panel(tree)
        wait_for("the slow account asked", lambda: gitlab.count("repositories") >= 1)
        key("Escape")

        step(f"remove {REMOVALS_BEFORE} accounts, then the slow one")
        window = self.accounts_tab(tree)
        for n in range(REMOVALS_BEFORE):
            self.remove_account(window, f"gh{n:02}")
        self.remove_account(window, "slow")
        removed = time.monotonic()
        asked_before = gitlab.count()

        step("the remaining account's results show, and the slow one is asked nothing more")
        panel = accessibility.show_panel(tree)
        wait_for_results(panel, REPOSITORIES)
        shown = time.monotonic() - removed
        wait_for("the slow account's call stopped", lambda: count(
            app, "[search] info: stop the fetch of repositories for a replaced account list"))
        print(f"results of the remaining account {shown:.2f} s after the slow one was removed; "
              f"{gitlab.count() - asked_before} requests reached it after its removal", flush=True)
        self.assertEqual(gitlab.count(), asked_before)
        key("Escape")
        self.quit(app, SECRETS)

    def test_a_removed_account_is_asked_nothing_more(self):
        gitlab = self.providers.gitlab
        self.store(self.github_entry(), self.slow_gitlab(6.0))
        app, tree = self.start()
        panel = accessibility.show_panel(tree)
        wait_for_results(panel, REPOSITORIES + ["Slow / p0"])

        step("a refresh calls, a second waits for the next call; then the slow account goes")
        key("ctrl+r", "ctrl+r")
        wait_for("the second refresh waiting", lambda: count(
            app, "[search] info: fetch repositories again after the fetch under way") == 1)
        wait_for("the first refresh's call", lambda: gitlab.count("repositories") == 2)
        key("Escape")
        self.remove_account(self.accounts_tab(tree), "slow")
        asked_before = gitlab.count()

        step("the call waited for is not made; the other account's results show")
        wait_for("the next call skipped", lambda: count(
            app, "[search] info: skip the fetch of repositories for a replaced account list"))
        panel = accessibility.show_panel(tree)
        wait_for_results(panel, REPOSITORIES)
        print(f"{gitlab.count() - asked_before} requests reached the removed account",
              flush=True)
        self.assertEqual(gitlab.count(), asked_before)
        key("Escape")
        self.quit(app, SECRETS)

    def test_pins_of_an_unreadable_entry_stay(self):
        unreadable_id = "0B7E4C1A-2D3F-4A5B-8C9D-0E1F2A3B4C5D"
        unreadable = (b'{"id":"' + unreadable_id.encode() + b'","provider":"gitea",'
                      b'"url":"https://gitea.example.test","token":"gt-x","username":"dora"}')
        self.store(self.github_entry(), unreadable)
        # One repository of the GitHub account, one of the entry that cannot be
        # read, and one that is gone from GitHub.
        listed, not_loaded, gone = (item_id(ACCOUNT_ID, "R_1"), item_id(unreadable_id, "X_9"),
                                    item_id(ACCOUNT_ID, "R_404"))
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE,
                        f"pinnedResults.repository={listed}, {not_loaded}, {gone}"])
        app, tree = self.start()
        panel = accessibility.show_panel(tree)
        wait_for_results(panel, REPOSITORIES)
        wait_for("the load's end", lambda: [line for line in app.messages()
                                            if line.startswith("[search] error: failed to load")])
        pins = [line.split("=", 1)[1].split(", ") for line in read_settings()
                if line.startswith("pinnedResults.repository=")]
        # A list without the entry's items drops no pin: not even that of a
        # result gone from GitHub, which the next complete list drops.
        self.assertEqual([sorted(ids) for ids in pins], [sorted([listed, not_loaded, gone])])
        key("Escape")
        self.quit(app, SECRETS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
