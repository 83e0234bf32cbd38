#!/usr/bin/python3
"""A Bitbucket Cloud user with the real program (in a desktop world:
testing/desktop-world.sh --keyring --xvfb --accessibility), against a loopback
Bitbucket that answers as Bitbucket Cloud does since April 2026: repositories
and pull requests per workspace only, the listings across workspaces gone
(410). The account is added through the sign-in sheet; the panel shows what
two of the user's three workspaces hold (the third is empty), and again after
a restart. An account saved with an app password, which Bitbucket Cloud
refuses now, is told in the panel's error popover what to do. A workspace that
refuses for a while is named in the popover, and its pinned repository is
pinned again once it answers.
"""
import json
import unittest

import accessibility
from accessibility import (fill, key, result_rows, selected_result, type_text, wait_for_results,
                           wait_for_rows)
from desktop_session import (CTRL_SHIFT_SPACE, read_settings, screenshot, step, visible_windows,
                             wait_for, write_settings)
import keyring_item
from program_test_case import ProgramTestCase
from provider_servers import Providers

EMAIL = "carl.workspaces@example.com"
API_TOKEN = "ATATT-workspaces"
APP_PASSWORD = "app-password-of-2024"
SECRETS = (EMAIL, API_TOKEN, APP_PASSWORD)

REPOSITORIES = ["bakery/ops-scripts", "carl/cafe-api"]
PULL_REQUESTS = ["Crème option for the API", "Rotate the oven logs"]
APP_PASSWORD_ERROR = ("Bitbucket (carl): Bitbucket Cloud no longer accepts app passwords: remove "
                      "this account and add it again with your Atlassian account email and an "
                      "API token")


def pinned_rows(panel):
    """The names of the shown rows whose star says they are pinned."""
    try:
        lists = panel.find_all("Results", "list")
        return sorted(row.name for row in (lists[0].children() if lists else [])
                      if row.role == "list item" and row.showing()
                      and any(child.role == "push button" and child.name == "Unpin"
                              for child in row.descendants()))
    except Exception:  # a row that went away while it was read
        return []


def pinned_repositories():
    """The pinned repositories' ids as the settings file keeps them."""
    return [line.split("=", 1)[1] for line in read_settings()
            if line.startswith("pinnedResults.repository=")]


class BitbucketWorkspacesTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.providers = Providers("ghp-unused", "glpat-unused", EMAIL, API_TOKEN)
        self.addCleanup(self.providers.close)
        self.bitbucket = self.providers.bitbucket
        accessibility.add_keys("eacute Eacute")
        # Past the onboarding, with the shortcut that shows the panel.
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
        self.addCleanup(keyring_item.delete)

    def add_account_through_the_sheet(self, tree):
        step("add the Bitbucket account through the sign-in sheet")
        window = self.accounts_tab(tree)
        window.find("Add account", "push button").click()
        window.find("Bitbucket", "push button").click()
        for name, value in (("URL", self.bitbucket.base_url), ("Email", EMAIL)):
            fill(window, name, value)
        window.find("Required scopes: read:user:bitbucket, read:workspace:bitbucket, "
                    "read:repository:bitbucket, read:pullrequest:bitbucket", "label")
        password = window.find("API token", "password text")
        password.click()
        type_text(API_TOKEN)
        wait_for("the token typed", lambda: len(password.text()) == len(API_TOKEN))
        window.find("Sign in", "push button").click()
        wait_for("the sheet to close", lambda: window.absent("Sign in", "push button"))
        wait_for("the account listed", lambda: [row.name for row in window.find_all(
            role="list item")] == ["127.0.0.1, carl"])

    def panel_shows_both_workspaces(self, tree):
        panel = accessibility.show_panel(tree)
        wait_for_results(panel, REPOSITORIES)
        key("Tab")
        wait_for_results(panel, PULL_REQUESTS)
        return panel

    def test_two_workspaces_through_the_sheet_and_after_a_restart(self):
        app, tree = self.start()
        self.add_account_through_the_sheet(tree)
        stored = json.loads(keyring_item.read())
        self.assertEqual([(entry["username"], entry["signInName"], entry["userUUID"])
                          for entry in stored], [("carl", EMAIL, self.bitbucket.UUID)])

        step("the panel lists what two workspaces hold; the third is empty")
        self.panel_shows_both_workspaces(tree)
        screenshot("bitbucket-workspaces-pull-requests.png")
        key("Escape")
        wait_for("the panel to hide", lambda: not visible_windows("Search"))
        for kind in ("repositories", "repositories in bakery", "repositories in dormant",
                     "mergeRequests", "mergeRequests in bakery", "mergeRequests in dormant"):
            self.assertGreaterEqual(self.bitbucket.count(kind), 1, kind)
        self.quit(app, SECRETS)

        step("start again: the stored account lists the same")
        asked = self.bitbucket.count("mergeRequests in bakery")
        app, tree = self.start()
        self.panel_shows_both_workspaces(tree)
        self.assertGreater(self.bitbucket.count("mergeRequests in bakery"), asked)
        key("Escape")
        self.quit(app, SECRETS)
        for kind in ("removed", "unknown", "malformed", "unauthorized"):
            self.assertEqual(self.bitbucket.count(kind), 0, kind)

    def test_a_workspace_that_refuses_for_a_while_keeps_its_pin(self):
        keyring_item.write(json.dumps([{
            "id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "provider": "bitbucket",
            "url": self.bitbucket.base_url, "token": API_TOKEN, "username": "carl",
            "signInName": EMAIL, "userUUID": self.bitbucket.UUID}]).encode())
        app, tree = self.start()
        panel = accessibility.show_panel(tree)
        wait_for_results(panel, REPOSITORIES)

        step("pin the repository of the workspace that will refuse")
        while selected_result(panel) != "bakery/ops-scripts":
            self.assertEqual(selected_result(panel), "carl/cafe-api", result_rows(panel))
            key("Down")
        key("ctrl+p")
        wait_for("the pin", lambda: pinned_rows(panel) == ["bakery/ops-scripts"])
        wait_for_rows(panel, [("", "bakery/ops-scripts"), ("", "carl/cafe-api")])
        pinned = pinned_repositories()
        self.assertEqual(len(pinned), 1, pinned)

        step("the workspace refuses: the other's repository, the refusal named, the pin kept")
        self.bitbucket.refusing.add("bakery")
        key("ctrl+r")
        wait_for("the refusal", lambda: self.bitbucket.count("refused in bakery") >= 1)
        wait_for_rows(panel, [("", "carl/cafe-api")])
        panel.find("Show errors", "push button").click()
        wait_for("the refusal in the popover", lambda: any(
            'fetch repositories: workspace "bakery" left out: ' in label.name
            and "status code 403" in label.name for label in panel.find_all(role="label")))
        screenshot("bitbucket-workspace-refused.png")
        self.assertEqual(pinned_repositories(), pinned)
        key("Escape")

        step("the workspace answers again: its repository is back, still pinned")
        self.bitbucket.refusing.clear()
        panel = accessibility.show_panel(tree) if not visible_windows("Search") else panel
        key("ctrl+r")
        wait_for_results(panel, REPOSITORIES)
        wait_for("the pin again", lambda: pinned_rows(panel) == ["bakery/ops-scripts"])
        wait_for_rows(panel, [("", "bakery/ops-scripts"), ("", "carl/cafe-api")])
        self.assertEqual(pinned_repositories(), pinned)
        key("Escape")
        self.quit(app, SECRETS)

    def test_an_account_saved_with_an_app_password_is_told_what_to_do(self):
        keyring_item.write(json.dumps([{
            "id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "provider": "bitbucket",
            "url": self.bitbucket.base_url, "token": APP_PASSWORD, "username": "carl"}]).encode())
        app, tree = self.start()
        panel = accessibility.show_panel(tree)
        panel.find("Show errors", "push button").click()
        panel.find(APP_PASSWORD_ERROR, "label")
        screenshot("bitbucket-app-password-error.png")
        self.assertGreaterEqual(self.bitbucket.count("unauthorized"), 1)
        self.assertEqual(self.bitbucket.count("removed"), 0)
        key("Escape")
        self.quit(app, SECRETS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
