#!/usr/bin/python3
"""What a screen reader finds in each window of the real program, read from the
desktop accessibility tree (in a desktop world: testing/world/desktop-world.sh
--keyring --xvfb --accessibility): the onboarding's two steps, the preferences'
two tabs with the provider popover and the sign-in sheet, About, and the panel
with results on both tabs, its keyboard help and its error popover.

For each window the shown nodes below it are compared with what the window
shows: every text on screen is the name, the description or the text of a
node (a field's label is its name, a key cap's text the description of its
help row, a recorder's label and shortcut its description), every control has
a role and a name, and nothing nameless stands where a screen reader would
stop. Loopback servers play GitHub and GitLab.
"""
import subprocess
import unittest

import accessibility
from accessibility import fill, key, type_text
from desktop_session import remove_settings, step, visible_windows, wait_for
from program_test_case import ProgramTestCase
from provider_servers import Providers

GITHUB_TOKEN = "ghp-walk"
GITLAB_TOKEN = "glpat-walk"
SECRETS = (GITHUB_TOKEN, GITLAB_TOKEN)

# Roles a screen reader stops at and reads by name.
NAMED_ROLES = {"push button", "toggle button", "check box", "radio button", "text",
               "password text", "link", "list item", "list", "page tab", "combo box",
               "spin button", "slider", "scroll bar", "progress bar", "menu item", "label",
               "dialog", "frame"}
# Roles that only group what they hold; nameless is no fault there.
GROUPING_ROLES = {"panel", "filler", "image"}


class Expected:
    """The shown nodes of a window: (role, name) or (role, name, description).
    Nodes that may or may not show (a pin star under the pointer) are optional."""

    def __init__(self, *nodes, optional=()):
        self.nodes = [self.key(node) for node in nodes]
        self.optional = [self.key(node) for node in optional]

    @staticmethod
    def key(node):
        return node if len(node) == 3 else (node[0], node[1], None)


class AccessibilityWalkTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.providers = Providers(GITHUB_TOKEN, GITLAB_TOKEN, "walk@example.com", "ATATT-walk")
        self.addCleanup(self.providers.close)
        remove_settings()

    # -- the walk

    @staticmethod
    def shown_nodes(window):
        """(role, name, description, node) of each shown node below the window."""
        nodes = []
        for node in window.descendants():
            if node is window or not node.showing():
                continue
            nodes.append((node.role, node.name, node.description, node))
        return nodes

    def problems(self, window, expected):
        """What differs between the window's shown nodes and what it shows."""
        shown = self.shown_nodes(window)
        found = [(role, name, description) for role, name, description, _ in shown]
        problems = []
        for role, name, description, _ in shown:
            if role in ("unknown", "invalid", "redundant object"):
                problems.append(f"a node without a role: {role} {name!r}")
            elif role in NAMED_ROLES and not name:
                problems.append(f"a nameless {role} {description!r}")
            elif role not in NAMED_ROLES | GROUPING_ROLES:
                problems.append(f"a node of an unexpected role: {role} {name!r}")
        remaining = list(found)
        for role, name, description in expected.nodes:
            match = next((node for node in remaining if node[0] == role and node[1] == name
                          and (description is None or node[2] == description)), None)
            if match is None:
                problems.append(f"missing: {role} {name!r}"
                                + (f" described {description!r}" if description else ""))
            else:
                remaining.remove(match)
        for role, name, description in remaining:
            if not name and role in GROUPING_ROLES:
                continue
            if any(role == other[0] and name == other[1] for other in expected.optional):
                continue
            problems.append(f"not on screen, or unchecked: {role} {name!r} {description!r}")
        return problems

    def walk(self, window, expected, what):
        """Waits until the window's tree is what it shows; fails with the differences."""
        step(what)
        try:
            wait_for(what, lambda: not self.problems(window, expected))
        except AssertionError:
            problems = "\n".join(self.problems(window, expected))
            self.fail(f"{what}:\n{problems}\nin\n{window.outline()}")

    # -- the program

    def add_account(self, window, provider, url, token):
        window.find("Add account", "push button").click()
        window.find(provider, "push button").click()
        fill(window, "URL", url)
        window.find("Token", "password text").click()
        type_text(token)
        window.find("Sign in", "push button").click()
        wait_for("the sheet to close", lambda: window.absent("Sign in", "push button"))

    # -- the windows

    def test_every_window(self):
        app, tree = self.start()

        window = tree.find("Welcome to Mirevale!", "frame")
        self.walk(window, Expected(
            ("label", "Welcome to Mirevale!"),
            ("label", "By using this application, you agree to the "),
            ("link", "End User License Agreement"),
            ("label", " and the "),
            ("link", "Privacy Policy"),
            ("push button", "Quit"),
            ("push button", "Accept & continue"),
            ("label", "Accept & continue"),
        ), "onboarding: the licence")
        window.find("Accept & continue", "push button").click()

        recorder = window.find("Record shortcut", "push button")
        self.walk(window, Expected(
            ("label", "Keyboard shortcut"),
            ("label", "Please set a global shortcut key, which you will use to open the search "
                      "panel:"),
            ("push button", "Record shortcut", ""),
            ("label", "Recommended: \u2318 \u21e7 \u2423"),
            ("label", "You can also do it later on the preferences screen."),
            ("push button", "Done"),
        ), "onboarding: the shortcut")
        recorder.click()
        key("ctrl+shift+space")
        # Recorded, the button shows the shortcut, which it says as its description.
        self.walk(window, Expected(
            ("label", "Keyboard shortcut"),
            ("label", "Please set a global shortcut key, which you will use to open the search "
                      "panel:"),
            ("push button", "Record shortcut", "Ctrl+Shift+Space"),
            ("push button", "Clear shortcut"),
            ("label", "Recommended: \u2318 \u21e7 \u2423"),
            ("label", "You can also do it later on the preferences screen."),
            ("push button", "Done"),
        ), "onboarding: the shortcut recorded")
        window.find("Done", "push button").click()
        wait_for("the onboarding to close", lambda: not visible_windows("Welcome to Mirevale!"))

        self.tray.click("Preferences")
        window = tree.find("General", "frame")
        # "Hotkey:" is said by the recorder it labels.
        self.walk(window, Expected(
            ("push button", "General"),
            ("push button", "Accounts"),
            ("push button", "Record shortcut", "Hotkey: Ctrl+Shift+Space"),
            ("push button", "Clear shortcut"),
            ("label", "Global shortcut key to open search panel."),
            ("check box", "Launch at login"),
        ), "preferences: General")

        window.find("Accounts", "push button").click()
        window = tree.find("Accounts", "frame")
        tabs = (("push button", "General"), ("push button", "Accounts"))
        bar = (("list", "Accounts"), ("scroll bar", "Accounts"),
               ("push button", "Add account"), ("push button", "Remove selected account"))
        self.walk(window, Expected(
            *tabs, *bar,
            ("label", "Click the add (+) button to add a new account"),
        ), "preferences: Accounts, none yet")

        window.find("Add account", "push button").click()
        window.find("GitHub", "push button")
        self.walk(window, Expected(
            *tabs, *bar,
            ("label", "Click the add (+) button to add a new account"),
            ("dialog", "Add account"),
            ("push button", "GitHub"), ("push button", "Bitbucket"), ("push button", "GitLab"),
        ), "preferences: the providers")
        window.find("GitHub", "push button").click()
        window.find("Sign in", "push button")
        self.walk(window, Expected(
            *tabs, *bar,
            ("label", "Click the add (+) button to add a new account"),
            ("dialog", "Sign in to your GitHub account"),
            ("label", "Sign in to your GitHub account"),
            # The fields are named by their labels ("URL:", "Token:"), with the
            # placeholders as descriptions.
            ("text", "URL", "https://api.github.com"),
            ("password text", "Token", "Enter your personal access token"),
            ("label", "Required scopes: repo"),
            ("link", "How to create a personal access token?"),
            ("push button", "Cancel"),
            ("push button", "Sign in"),
        ), "the sign-in sheet")
        window.find("Cancel", "push button").click()
        wait_for("the sheet to close", lambda: window.absent("Sign in", "push button"))

        # Bitbucket's sheet: an e-mail address and an API token.
        window.find("Add account", "push button").click()
        window.find("Bitbucket", "push button").click()
        window.find("Sign in", "push button")
        self.walk(window, Expected(
            *tabs, *bar,
            ("label", "Click the add (+) button to add a new account"),
            ("dialog", "Sign in to your Bitbucket account"),
            ("label", "Sign in to your Bitbucket account"),
            ("text", "URL", "https://api.bitbucket.org/2.0"),
            ("text", "Email", "Enter your Atlassian account email"),
            ("password text", "API token", "Enter your API token"),
            ("label", "Required scopes: read:user:bitbucket, read:workspace:bitbucket, "
                      "read:repository:bitbucket, read:pullrequest:bitbucket"),
            ("link", "How to create an API token?"),
            ("push button", "Cancel"),
            ("push button", "Sign in"),
        ), "the Bitbucket sign-in sheet")
        window.find("Cancel", "push button").click()
        wait_for("the sheet to close", lambda: window.absent("Sign in", "push button"))

        self.add_account(window, "GitHub", self.providers.github.base_url, GITHUB_TOKEN)
        self.add_account(window, "GitLab", self.providers.gitlab.base_url, GITLAB_TOKEN)
        window.find("127.0.0.1, ana", "list item").click()
        self.walk(window, Expected(
            *tabs, *bar,
            # Each row's host and user name, both shown, make its name.
            ("list item", "127.0.0.1, ana"), ("list item", "127.0.0.1, bea"),
            ("label", "Provider:"), ("label", "GitHub", "Provider value"),
            ("label", "URL:"), ("label", self.providers.github.base_url, "URL value"),
            ("label", "Username:"), ("label", "ana", "Username value"),
        ), "preferences: Accounts, one selected")

        self.tray.click("About")
        wait_for("About", lambda: visible_windows("About Mirevale"))
        about = tree.find("About Mirevale", "dialog")
        version = next(node.name for node in about.find_all(role="label")
                       if node.name.startswith("Version "))
        self.walk(about, Expected(
            ("image", ""),
            ("label", "Mirevale"),
            ("label", version),
            ("link", "Privacy policy"),
            ("label", " | "),
            ("link", "License agreement"),
        ), "About")
        key("Escape")
        wait_for("About to close", lambda: not visible_windows("About Mirevale"))

        panel = accessibility.show_panel(tree)
        subprocess.run(["xdotool", "mousemove", "5", "5"], check=True)  # over no row
        bar = (("push button", "Repositories"), ("push button", "Merge requests"),
               ("text", "Search"), ("push button", "Show help popover"),
               ("list", "Results"), ("scroll bar", "Results"))
        rows = ["ana/café-finder", "ana/dotfiles", "acme/web.site", "Béa / Crème brûlée",
                "Kitchen / Café.Menu"]
        self.walk(panel, Expected(
            *bar, *[node for name in rows for node in (("list item", name), ("link", name))],
            optional=[("push button", "Pin")],
        ), "the panel: repositories")

        key("Tab")
        requests = ["Add café opening hours", "Fix typo in README", "Caramelise the crème brûlée",
                    "CAFÉ menu/prices-update"]
        self.walk(panel, Expected(
            *bar, ("label", "Created"), ("label", "Participating"),
            *[node for name in requests for node in (("list item", name), ("link", name))],
            optional=[("push button", "Pin")],
        ), "the panel: merge requests")

        panel.find("Show help popover", "push button").click()
        self.walk(panel, Expected(
            *bar, ("label", "Created"), ("label", "Participating"),
            *[node for name in requests for node in (("list item", name), ("link", name))],
            ("dialog", "Keyboard shortcuts"),
            # Each row: what the keys do, then the keys as their caps show them.
            ("label", "Navigate results", "Up arrow, Down arrow"),
            ("label", "Navigate tabs", "Tab"),
            ("label", "Open in browser", "Return"),
            ("label", "Copy URL", "Ctrl+C"),
            ("label", "Pin result to the top", "Ctrl+P"),
            ("label", "Refresh results", "Ctrl+R"),
            ("label", "Hide panel", "ESC"),
            optional=[("push button", "Pin")],
        ), "the panel: keyboard help")
        key("Escape")
        wait_for("the panel to hide", lambda: not visible_windows("Search"))

        # Both accounts refused: the error mark, and its popover with one row each.
        self.providers.github.token = "revoked"
        self.providers.gitlab.token = "revoked"
        panel = accessibility.show_panel(tree)
        key("ctrl+r")
        panel.find("Show errors", "push button").click()
        errors = [f"{provider}: Unauthorized access, check if your account access token is "
                  "still valid" for provider in ("GitHub (ana)", "GitLab (bea)")]
        # The results of the last load stay; the rows come in the order the
        # accounts failed, which the test leaves open.
        self.walk(panel, Expected(
            *bar, ("push button", "Show errors"), ("label", "Created"), ("label", "Participating"),
            *[node for name in requests for node in (("list item", name), ("link", name))],
            ("dialog", "Errors"), *[("label", text) for text in errors],
            optional=[("push button", "Pin")],
        ), "the panel: errors")

        self.quit(app, SECRETS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
