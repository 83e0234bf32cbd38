#!/usr/bin/python3
"""What a hostile provider or damaged stored data can do to the real program
(in a desktop world: testing/desktop-world.sh --keyring --xvfb --accessibility),
with a loopback server playing GitHub and accounts written straight into the
keyring as a hand-edited item would hold them:
- a user name of a megabyte, at sign-in, in the accounts tab and in the error
  popover: the program keeps answering (the longest wait for its main thread
  is printed, never asserted);
- names with line breaks, NUL and bidirectional overrides: one line each, in
  the order they were written, on screen and for a screen reader;
- result addresses that are no web addresses: neither copied nor opened;
- a password in a base address: refused at sign-in, never shown when stored,
  and never logged;
- a pasted token with a line break or spaces around it signs in; one with a
  space inside gets a message that says so.
Screenshots go to $ARTIFACTS.
"""
import json
import re
import subprocess
import time
import unittest
import uuid

import accessibility
from accessibility import fill, key, settle, type_text
from desktop_session import (ARTIFACTS, CTRL_SHIFT_SPACE, clipboard, opened_urls, screenshot,
                             step, visible_windows, wait_for, write_settings)
import keyring_item
from main_thread_probe import MainThreadProbe
from program_test_case import ProgramTestCase
from provider_servers import GITHUB_ACCOUNT, GitHubServer

TOKEN = "ghp-hostile"
HUGE_NAME = "n" * (1 << 20)  # one word of a megabyte, as no provider allows
# The bounds the program shows names and texts at (core/support/DisplayText).
NAME_LENGTH = 256
TEXT_LENGTH = 1024
UNEXPECTED = "Authentication failed: server returned unexpected response"


class HostileGitHub(GitHubServer):
    """GitHub with a user name and repositories of the test's choosing; it may
    refuse every listing, as for a revoked token."""

    def __init__(self, login="ana", repositories=None):
        super().__init__(TOKEN)
        self.login = login
        self.refuse_listings = False
        if repositories is not None:
            self.repositories = repositories
            self.pull_requests = []

    def query(self, document, variables):
        if GITHUB_ACCOUNT in document:
            return "account", 200, {"data": {"viewer": {"login": self.login}}}
        if self.refuse_listings:
            return "unauthorized", 401, {"message": "Bad credentials"}
        return super().query(document, variables)


def stored_account(server, username, url=None):
    """A GitHub account as the keyring item holds it."""
    return {"id": str(uuid.uuid4()).upper(), "provider": "github",
            "url": url or server.base_url, "token": TOKEN, "username": username}


def store_accounts(*accounts):
    keyring_item.delete()
    keyring_item.write(json.dumps(list(accounts)).encode())


def set_clipboard(text):
    """xclip keeps serving the selection until another program takes it."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text, text=True, check=True,
                   timeout=5)
    wait_for("the clipboard set", lambda: clipboard() == text)


class HostileProviderTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
        keyring_item.delete()
        self.addCleanup(keyring_item.delete)

    def serve(self, server):
        self.addCleanup(server.close)
        return server

    def probe(self):
        probe = MainThreadProbe(self.tray.item)
        self.addCleanup(probe.stop)
        return probe

    def shown_log(self, log):
        # A stored name of a megabyte is in the log: its end is enough.
        return log[-3000:]

    def open_sign_in(self, window, url):
        window.find("Add account", "push button").click()
        window.find("GitHub", "push button").click()
        fill(window, "URL", url)
        return window.find("Token", "password text")

    def sign_in_error(self, window):
        window.find("Sign in", "push button").click()
        return window.find(description="Add account error").text()

    def shown_texts(self, node):
        """The name and text of every shown node below it."""
        texts = []
        for child in node.descendants():
            if child is not node and child.showing():
                texts.append(child.name)
                texts.append(child.text())
        return texts

    @staticmethod
    def result_names(panel):
        """The names of the shown result rows; empty while rows come and go under the reading."""
        try:
            return [node.name for node in panel.find_all(role="list item")]
        except Exception:  # a row that went away while it was read
            return []

    def errors_in(self, tree):
        panel = accessibility.show_panel(tree)
        panel.find("Show errors", "push button").click()
        popover = panel.find("Errors", "dialog")
        return panel, [node.name for node in popover.find_all(role="label")]

    # -- a name of a megabyte

    def test_a_huge_user_name_at_sign_in(self):
        """The provider reports a user name no provider allows: the sign-in
        fails as an unexpected answer and nothing is stored."""
        github = self.serve(HostileGitHub(login=HUGE_NAME))
        app, tree = self.start()
        probe = self.probe()
        started = time.monotonic()
        window = self.accounts_tab(tree)
        password = self.open_sign_in(window, github.base_url)
        password.click()
        type_text(TOKEN)
        self.assertEqual(self.sign_in_error(window), UNEXPECTED)
        self.assertEqual(github.count("account"), 1)
        self.assertEqual(window.find_all(role="list item"), [])
        settle()
        screenshot("huge-name-sign-in.png")
        probe.report("signing in with a 1 MB user name", started)
        refusals = [line for line in app.messages() if line.startswith(
            "[accounts] error: failed to fetch account for adding (unexpected response): ")]
        self.assertEqual(len(refusals), 1, app.messages()[-3:])
        self.assertTrue(refusals[0].endswith(
            ', username: ), msg: "the answer\'s user name has 1048576 characters, more than any '
            'provider allows (255)")'), refusals[0][-300:])
        self.quit(app, [TOKEN])

    def test_a_stored_huge_user_name(self):
        """A hand-edited item holds a user name of a megabyte: the accounts
        tab and the error popover show its start on one line, and the program
        keeps answering."""
        github = self.serve(HostileGitHub())
        github.refuse_listings = True
        store_accounts(stored_account(github, HUGE_NAME))
        app, tree = self.start()
        probe = self.probe()

        step("the accounts tab, with the account selected")
        started = time.monotonic()
        window = self.accounts_tab(tree)
        shown = HUGE_NAME[:NAME_LENGTH - 1] + "\u2026"
        window.find(f"127.0.0.1, {shown}", "list item").click()
        self.assertEqual(window.find(description="Username value").name, shown)
        settle()
        screenshot("huge-name-accounts.png")
        probe.report("the accounts tab with a 1 MB user name", started)

        step("the error popover")
        started = time.monotonic()
        panel, errors = self.errors_in(tree)
        self.assertEqual(errors, [f"GitHub ({shown}): Unauthorized access, check if your account "
                                  "access token is still valid"])
        settle()
        screenshot("huge-name-errors.png")
        probe.report("the error popover with a 1 MB user name", started)
        key("Escape", "Escape")
        self.quit(app, [TOKEN])

    # -- names that are more than one line of text

    def test_names_with_control_characters(self):
        """Line breaks, NUL and a right-to-left override: each name on one
        line, spaces for the controls, the characters in their own order."""
        origin = "https://github.test/ana/"
        repositories = [
            {"id": "R_1", "nameWithOwner": "ana/\u202egnp.exe", "url": origin + "exe"},
            {"id": "R_2", "nameWithOwner": "ana/one\ntwo\r\nthree", "url": origin + "lines"},
            {"id": "R_3", "nameWithOwner": "ana/cut\x00short", "url": origin + "nul"},
        ]
        github = self.serve(HostileGitHub(login="ana", repositories=repositories))
        store_accounts(stored_account(github, "eve\u202e\nlyn\x00x"))
        app, tree = self.start()

        panel = accessibility.show_panel(tree)
        expected = ["ana/gnp.exe", "ana/one two  three", "ana/cut short"]
        wait_for("the results", lambda: sorted(self.result_names(panel)) == sorted(expected))
        self.assertEqual(sorted(node.name for node in panel.find_all(role="link")),
                         sorted(expected))
        rows = panel.find_all(role="list item")
        self.assertEqual(len({row.extents()[3] for row in rows}), 1, "rows of several heights")
        settle()
        screenshot("control-characters-panel.png")
        key("Escape")

        window = self.accounts_tab(tree)
        row = window.find("127.0.0.1, eve lyn x", "list item")
        row.click()
        self.assertEqual(window.find(description="Username value").name, "eve lyn x")
        settle()
        screenshot("control-characters-accounts.png")
        self.quit(app, [TOKEN])

    # -- addresses that are no web addresses

    def test_copy_and_open_take_web_addresses_only(self):
        origin = "https://github.test/ana/"
        hostile = {
            "shell": origin + "a\nrm -rf ~",
            "escape": origin + "b\x1b]52;c;ZWNobyBoaQ==\x07",
            "script": "javascript:alert(1)",
            "file": "file:///etc/passwd",
            "long": origin + "c" * 200_000,
        }
        repositories = [{"id": f"R_{name}", "nameWithOwner": f"ana/{name}", "url": url}
                        for name, url in hostile.items()]
        repositories.append({"id": "R_fine", "nameWithOwner": "ana/fine",
                             "url": "HTTPS://GitHub.test/ana/fine"})
        github = self.serve(HostileGitHub(repositories=repositories))
        store_accounts(stored_account(github, "ana"))
        app, tree = self.start()
        panel = accessibility.show_panel(tree)
        wait_for("the results", lambda: len(self.result_names(panel)) == 6)
        set_clipboard("before")

        for name in hostile:
            step(f"Ctrl+C and Return on ana/{name}")
            key("ctrl+a")
            type_text(f"ana/{name}")
            wait_for("the one result", lambda: self.result_names(panel) == [f"ana/{name}"])
            refused = len([line for line in app.messages() if "refused" in line])
            key("End", "ctrl+c")
            wait_for("the copy refused", lambda: len(
                [line for line in app.messages() if "refused" in line]) == refused + 1)
            self.assertEqual(clipboard(), "before")
            key("Return")
            wait_for("the panel to hide", lambda: not visible_windows("Search"))
            wait_for("the opening refused", lambda: len(
                [line for line in app.messages() if "refused" in line]) == refused + 2)
            self.assertEqual(opened_urls(), [])
            panel = accessibility.show_panel(tree)

        step("a web address is copied and opened in its normal form")
        key("ctrl+a")
        type_text("ana/fine")
        wait_for("the one result", lambda: self.result_names(panel) == ["ana/fine"])
        key("End", "ctrl+c")
        wait_for("the address copied", lambda: clipboard() == "https://github.test/ana/fine")
        key("Return")
        wait_for("the address opened", lambda: opened_urls() == ["https://github.test/ana/fine"])
        # The library gives each result an id of its own.
        self.assertEqual([re.sub(r"\(id: [^)]*\)", "(id: …)", line) for line in app.messages()
                          if "refused" in line],
                         [f"[search] error: refused to {action} the url of result item (id: …): "
                          "not a web address" for _ in hostile for action in ("copy", "open")])
        self.quit(app, [TOKEN])

    # -- a password in the base address

    def test_a_password_in_the_base_address(self):
        github = self.serve(HostileGitHub())
        with_password = github.base_url.replace("http://", "http://ana:hunter2@")
        store_accounts(stored_account(github, "ana", url=with_password))
        app, tree = self.start()
        window = self.accounts_tab(tree)

        step("stored: shown without the password")
        window.find("127.0.0.1, ana", "list item").click()
        self.assertEqual(window.find(description="URL value").name,
                         github.base_url.replace("http://", "http://ana@"))
        self.assertFalse(any("hunter2" in text for text in self.shown_texts(window)),
                         "the password shows")
        settle()
        screenshot("password-stored.png")
        self.assertTrue(with_password.encode() in keyring_item.read(), "the stored item changed")

        step("at sign-in: refused before the provider is asked")
        password = self.open_sign_in(window, with_password)
        password.click()
        type_text(TOKEN)
        self.assertEqual(self.sign_in_error(window),
                         "Invalid URL: remove the user name and password from the address")
        self.assertEqual(github.count("account"), 0)
        settle()
        screenshot("password-sign-in.png")
        self.quit(app, [TOKEN, "hunter2"])

    # -- pasted tokens

    def test_pasted_tokens(self):
        github = self.serve(HostileGitHub())
        app, tree = self.start()
        window = self.accounts_tab(tree)
        password = self.open_sign_in(window, github.base_url)

        step("a token with a space inside: a message that says so")
        set_clipboard(TOKEN.replace("-", " "))
        password.click()
        key("ctrl+v")
        wait_for("the token pasted", lambda: len(password.text()) == len(TOKEN))
        self.assertEqual(self.sign_in_error(window),
                         "Invalid token: it contains spaces or control characters")
        self.assertEqual(github.count(), 0)
        settle()
        screenshot("token-with-a-space.png")

        step("a token with a line break after it and a space before it: signed in")
        set_clipboard(f" {TOKEN}\n")
        password.click()
        key("ctrl+a", "ctrl+v")
        wait_for("the token pasted", lambda: len(password.text()) == len(TOKEN) + 2)
        window.find("Sign in", "push button").click()
        window.find("127.0.0.1, ana", "list item")
        self.assertEqual((github.count("account"), github.count("unauthorized")), (1, 0))
        self.assertEqual(json.loads(keyring_item.read())[0]["token"], TOKEN)
        self.quit(app, [TOKEN])


if __name__ == "__main__":
    unittest.main(verbosity=2)
