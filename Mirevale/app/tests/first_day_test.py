#!/usr/bin/python3
"""A new user's first day with the real executable, as they would live it
(in a desktop world: testing/world/desktop-world.sh --keyring --xvfb --accessibility
gives a fresh home, a private session bus with a keyring, an X server of its
own, the accessibility bus and a recording xdg-open): onboarding, a shortcut,
one account for each provider played by loopback servers, the panel with a
query, opening, pinning and copying a result, the cache, a second start and
"-reset-data"; and the onboarding's other ways: a shortcut already stored, and
quitting. The windows are driven through the accessibility tree and xdotool;
screenshots go to $ARTIFACTS.
"""
import json
import time
import unittest

import dbus

import accessibility
from accessibility import fill, key, settle, type_text
from desktop_session import (ARTIFACTS, CTRL_SHIFT_SPACE, App, clipboard, drawn, opened_urls,
                             read_settings, remove_settings, screenshot,
                             show_panel_with_the_shortcut, snapshot, step, visible_windows,
                             wait_for, windows, write_settings)
import keyring_item
from program_test_case import ProgramTestCase
from provider_servers import Providers

ONBOARDING = "Welcome to Mirevale!"
SCREEN = (1280, 800)  # the desktop world's Xvfb
PANEL_SIZE = (680, 450)
ONBOARDING_SIZE = (468, 220)

# The credentials the servers accept; the wrong one is refused.
GITHUB_TOKEN = "ghp-first-day"
GITLAB_TOKEN = "glpat-first-day"
# Bitbucket Cloud signs in with the Atlassian account's e-mail address and an
# API token; the account then shows the user name Bitbucket reports ("carl"),
# whose repositories and pull requests are in two workspaces (and a third,
# empty one).
BITBUCKET_EMAIL = "carl.first-day@example.com"
BITBUCKET_TOKEN = "ATATT-first-day"
WRONG_TOKEN = "ghp-mistyped"
# The e-mail address is no secret, but personal: it stays out of the log too.
SECRETS = (GITHUB_TOKEN, GITLAB_TOKEN, BITBUCKET_TOKEN, BITBUCKET_EMAIL, WRONG_TOKEN)

ACCOUNTS = ["127.0.0.1, ana", "127.0.0.1, bea", "127.0.0.1, carl"]
ALL_REPOSITORIES = ["ana/café-finder", "ana/dotfiles", "acme/web.site", "Béa / Crème brûlée",
                    "Kitchen / Café.Menu", "carl/cafe-api", "bakery/ops-scripts"]
# With the accent, in small letters: it matches "CAFÉ", "Café" and "cafe"
# alike, at the start of words, with "/", "-" and "." as separators.
QUERY = "café"
QUERY_REPOSITORIES = ["ana/café-finder", "Kitchen / Café.Menu", "carl/cafe-api"]
# Every account's open pull/merge requests, Bitbucket's among them.
ALL_MERGE_REQUESTS = [("Created", "Add café opening hours"), ("Created", "Fix typo in README"),
                      ("Created", "Caramelise the crème brûlée"),
                      ("Participating", "CAFÉ menu/prices-update"),
                      ("Created", "Crème option for the API"), ("Created", "Rotate the oven logs")]
# (section, title): the user's own first, then the one they review.
QUERY_MERGE_REQUESTS = [("Created", "Add café opening hours"),
                        ("Participating", "CAFÉ menu/prices-update")]


def keyring_items():
    """Every item of the keyring daemon on the test's bus."""
    service = dbus.SessionBus().get_object("org.freedesktop.secrets", "/org/freedesktop/secrets")
    unlocked, locked = service.SearchItems(dbus.Dictionary({}, signature="ss"),
                                           dbus_interface="org.freedesktop.Secret.Service")
    return list(unlocked) + list(locked)


def settings_with(prefix):
    return [line for line in read_settings() if line.startswith(prefix)]


def pinned_ids():
    """The pinned merge requests' ids as the settings file keeps them; an empty
    list is written "@Invalid()"."""
    values = [line.split("=", 1)[1] for line in settings_with("pinnedResults.mergeRequest=")]
    return [value for value in values if value != "@Invalid()"]


class FirstDayTest(ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.providers = Providers(GITHUB_TOKEN, GITLAB_TOKEN, BITBUCKET_EMAIL, BITBUCKET_TOKEN)
        self.addCleanup(self.providers.close)
        accessibility.add_keys("eacute Eacute")
        remove_settings()  # each case starts from nothing stored

    # -- windows

    def window(self, tree, title):
        return tree.find(title, "frame")

    def assert_does_nothing(self, button, condition_unchanged):
        """A disabled Qt Quick button says it is enabled: press it and see nothing happen."""
        before = condition_unchanged()
        button.click()
        settle(0.5)  # what a press would start begins within a frame or two
        self.assertEqual(condition_unchanged(), before)

    # -- the journey

    def drawn_window(self, title):
        """The shown X window of that title, once it shows its views."""
        window = wait_for(title, lambda: next(iter(visible_windows(title)), None))
        wait_for(f"{title} to show its views", lambda: drawn(window))
        return window

    def onboard(self, app, tree):
        step("first start: onboarding")
        window = self.window(tree, ONBOARDING)
        accept = window.find("Accept & continue", "push button")
        self.assertTrue(window.find_all("Quit", "push button"))
        self.assertFalse(settings_with("hasAgreedWithEULA"))
        self.assertEqual(window.extents()[2:], ONBOARDING_SIZE)
        settle()
        screenshot("onboarding-licence.png", self.drawn_window(ONBOARDING))
        accept.click()
        wait_for("the agreement stored",
                 lambda: settings_with("hasAgreedWithEULA") == ["hasAgreedWithEULA=true"])

        step("record a shortcut, after one refused")
        recorder = window.find("Record shortcut", "push button")
        done = window.find("Done", "push button")
        settle()
        screenshot("onboarding-shortcut.png", self.drawn_window(ONBOARDING))
        recorder.click()
        # Shift alone would take the capital letter from every program.
        key("shift+a")
        window.find("Shift+A would take that key from every program: use Ctrl, Alt or Super "
                    "with it")
        self.assertFalse(settings_with("KeyboardShortcuts_"))
        settle()
        screenshot("onboarding-shortcut-refused.png", self.drawn_window(ONBOARDING))
        key("ctrl+shift+space")
        wait_for("the shortcut stored", lambda: CTRL_SHIFT_SPACE in read_settings())
        app.wait_until_shortcut_registered()
        settle()
        screenshot("onboarding-shortcut-recorded.png", self.drawn_window(ONBOARDING))

        step("until the onboarding is done, the shortcut shows the panel without content")
        panel = show_panel_with_the_shortcut()
        wait_for("the panel drawn", lambda: snapshot(panel)[1] != "000000")
        self.assertFalse(drawn(panel), "the panel has content before done")
        self.hide_panel_with_the_shortcut()
        done.click()
        wait_for("the onboarding to close", lambda: not visible_windows(ONBOARDING))
        self.assertIsNone(app.process.poll(), "the program ended after done")

    def add_account(self, window, provider, fields, secret, wrong_secret=None):
        """Through the add button's popover and the provider's sheet; the
        secret goes in the password field, which shows a screen reader its
        mask, never the secret."""
        step(f"add a {provider} account")
        window.find("Add account", "push button").click()
        window.find(provider, "push button").click()
        sign_in = window.find("Sign in", "push button")
        for name, value in fields:
            fill(window, name, value)
        password = window.find("API token" if provider == "Bitbucket" else "Token", "password text")

        server = {"GitHub": self.providers.github, "GitLab": self.providers.gitlab,
                  "Bitbucket": self.providers.bitbucket}[provider]
        # Without a secret the form is not valid: signing in does nothing.
        self.assert_does_nothing(sign_in, lambda: (server.count(), window.absent(
            description="Add account error")))

        if wrong_secret:
            password.click()
            type_text(wrong_secret)
            sign_in.click()
            error = window.find(description="Add account error")
            self.assertEqual(error.text(), "Authentication failed: invalid credentials")
            self.assertEqual(server.count("unauthorized"), 1)
            self.assertEqual(keyring_items(), [], "a refused account was saved")
            settle()
            screenshot(f"preferences-{provider.lower()}-refused.png")
            password.click()
            key("ctrl+a", "BackSpace")

        password.click()
        type_text(secret)
        wait_for("the secret typed", lambda: len(password.text()) == len(secret))
        self.assertFalse(secret in password.text() + password.name + password.description,
                         "the field shows the secret")
        sign_in.click()
        wait_for("the sheet to close", lambda: window.absent("Sign in", "push button"))

    def accounts_in(self, window):
        return sorted(row.name for row in window.find_all(role="list item"))

    def add_accounts(self, tree):
        step("open preferences from the tray")
        window = self.accounts_tab(tree)
        self.assertEqual(self.accounts_in(window), [])
        self.add_account(window, "GitHub", [("URL", self.providers.github.base_url)],
                         GITHUB_TOKEN, wrong_secret=WRONG_TOKEN)
        self.add_account(window, "GitLab", [("URL", self.providers.gitlab.base_url)],
                         GITLAB_TOKEN)
        self.add_account(window, "Bitbucket", [("URL", self.providers.bitbucket.base_url),
                                               ("Email", BITBUCKET_EMAIL)], BITBUCKET_TOKEN)
        wait_for("three accounts", lambda: len(self.accounts_in(window)) == 3)
        self.assertEqual(self.accounts_in(window), ACCOUNTS)
        # One keyring item holds every account.
        self.assertEqual(len(keyring_items()), 1)
        self.assertEqual(self.providers.counts("account"), (1, 1, 1))
        self.assertEqual(self.providers.counts("unauthorized"), (1, 0, 0))
        settle()
        screenshot("preferences-accounts.png")
        return window

    def hide_panel_with_the_shortcut(self):
        key("ctrl+shift+space")
        wait_for("the shortcut to hide the panel", self.hidden)

    def first_panel(self, tree):
        step("the shortcut shows the panel, centred")
        panel = accessibility.show_panel(tree)
        x, y, width, height = wait_for("the panel's place", lambda: panel.extents())
        self.assertEqual((width, height), PANEL_SIZE)
        self.assertEqual((x + width // 2, y + height // 2), (SCREEN[0] // 2, SCREEN[1] // 2))
        return panel

    # -- the panel

    results = staticmethod(accessibility.result_rows)
    selected_result = staticmethod(accessibility.selected_result)

    def wait_for_results(self, panel, expected, ordered=True):
        return accessibility.wait_for_rows(panel, expected, ordered)

    def hidden(self):
        return not visible_windows("Search")

    def search(self, tree):
        panel = self.first_panel(tree)
        step("the repositories of every account")
        self.wait_for_results(panel, [("", name) for name in ALL_REPOSITORIES], ordered=False)
        step("a query with accents in another case")
        type_text(QUERY)
        field = panel.find("Search", "text")
        try:
            wait_for("the query typed", lambda: field.text() == QUERY)
        except AssertionError:
            raise AssertionError(f"the field holds {field.text()!r}, not {QUERY!r}") from None
        self.wait_for_results(panel, [("", name) for name in QUERY_REPOSITORIES], ordered=False)
        settle()
        screenshot("panel-repositories.png")
        key("Tab")
        self.wait_for_results(panel, QUERY_MERGE_REQUESTS)
        self.assertEqual(self.selected_result(panel), QUERY_MERGE_REQUESTS[0][1])
        settle()
        screenshot("panel-merge-requests.png")

        step("Down, Return: the address opens and the panel hides")
        key("Down")
        chosen = QUERY_MERGE_REQUESTS[1][1]
        wait_for("the second result selected", lambda: self.selected_result(panel) == chosen)
        key("Return")
        wait_for("the address opened",
                 lambda: opened_urls() == [self.providers.address_of(chosen)])
        wait_for("the panel to hide", self.hidden)
        return chosen

    def pin_and_copy(self, tree, chosen):
        step("shortcut again, Ctrl+P pins the selected result, which moves to the top")
        panel = accessibility.show_panel(tree)
        self.wait_for_results(panel, QUERY_MERGE_REQUESTS)
        if self.selected_result(panel) != chosen:
            key("Down")
        wait_for("the result selected", lambda: self.selected_result(panel) == chosen)
        self.assertEqual(pinned_ids(), [])
        key("ctrl+p")
        pinned = [("Pinned", chosen)] + [row for row in QUERY_MERGE_REQUESTS if row[1] != chosen]
        self.wait_for_results(panel, pinned)
        self.assertEqual(self.selected_result(panel), chosen)
        self.assertEqual(len(pinned_ids()), 1)
        settle()
        screenshot("panel-pinned.png")

        step("Ctrl+C copies its address; Escape hides")
        # The panel shows with the query selected, and Ctrl+C copies a
        # selected text: End takes the selection away.
        key("End", "ctrl+c")
        address = self.providers.address_of(chosen)
        try:
            wait_for("the address on the clipboard", lambda: clipboard() == address)
        except AssertionError:
            raise AssertionError(f"the clipboard holds {clipboard()!r}, not {address}") from None
        key("Escape")
        wait_for("the panel to hide", self.hidden)
        return pinned

    def cache(self, tree):
        step("shown again within the hour, no provider is asked; Ctrl+R asks")
        repositories = self.providers.counts("repositories")
        merge_requests = self.providers.counts("mergeRequests")
        # Each account was asked for both lists (the repositories again as each account came).
        self.assertTrue(all(repositories) and all(merge_requests), (repositories, merge_requests))
        panel = accessibility.show_panel(tree)
        wait_for("the results", lambda: self.results(panel))
        settle(0.5)  # a load would have started as the panel showed
        self.assertEqual(self.providers.counts("repositories"), repositories)
        self.assertEqual(self.providers.counts("mergeRequests"), merge_requests)
        key("ctrl+r")
        wait_for("every provider asked again", lambda: self.providers.counts("mergeRequests")
                 == tuple(count + 1 for count in merge_requests))
        self.assertEqual(self.providers.counts("repositories"), repositories)
        self.assertEqual(self.providers.counts("unknown"), (0, 0, 0))
        self.assertEqual(self.providers.counts("malformed"), (0, 0, 0))
        key("Escape")
        wait_for("the panel to hide", self.hidden)

    def second_start(self, pinned_row):
        step("start again: no onboarding, the accounts and the pin still there")
        app, tree = self.start()
        self.assertNotIn("[onboarding] default: launched for the first time, load onboarding window",
                         app.messages())
        self.assertFalse(windows(ONBOARDING), "the second start made an onboarding window")
        window = self.accounts_tab(tree)
        wait_for("three accounts", lambda: len(self.accounts_in(window)) == 3)
        self.assertEqual(self.accounts_in(window), ACCOUNTS)
        asked = self.providers.counts("mergeRequests")
        panel = accessibility.show_panel(tree)
        step("the stored accounts list what they listed before, Bitbucket's too")
        self.wait_for_results(panel, [("", name) for name in ALL_REPOSITORIES], ordered=False)
        key("Tab")
        wait_for("the pin", lambda: self.results(panel)[:1]
                 and self.results(panel)[0][:2] == pinned_row)
        self.wait_for_results(panel, [pinned_row] + [row for row in ALL_MERGE_REQUESTS
                                                     if row[1] != pinned_row[1]], ordered=False)
        # Every provider was asked again, with the stored credentials.
        self.assertTrue(all(now > before for now, before in
                            zip(self.providers.counts("mergeRequests"), asked)))
        self.assertEqual(self.providers.counts("unauthorized"), (1, 0, 0))
        key("Escape")
        self.quit(app, SECRETS)

    def reset(self):
        step('"-reset-data" clears everything')
        self.assertEqual(len(keyring_items()), 1)
        app, tree = self.start("-reset-data")
        wait_for("the onboarding again", lambda: visible_windows(ONBOARDING))
        self.assertEqual(read_settings(), [])
        self.assertEqual(keyring_items(), [])
        self.quit(app, SECRETS)

    def test_first_day(self):
        started = time.monotonic()
        app, tree = self.start()
        self.onboard(app, tree)
        self.add_accounts(tree)
        chosen = self.search(tree)
        pinned = self.pin_and_copy(tree, chosen)
        self.cache(tree)
        self.quit(app, SECRETS)
        self.second_start(pinned[0])
        self.reset()
        print(f"first day: {time.monotonic() - started:.1f} s; screenshots in {ARTIFACTS}",
              flush=True)

    def tray_items(self):
        watcher = self.tray.bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        return list(watcher.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                                dbus_interface=dbus.PROPERTIES_IFACE))

    def test_second_start_hands_over(self):
        """Started again while it runs: one copy, one tray icon; the second
        start shows the first one's panel and ends, and what the running copy
        stores afterwards is all kept."""
        self.addCleanup(keyring_item.delete)
        write_settings(["hasAgreedWithEULA=true", CTRL_SHIFT_SPACE])
        app, tree = self.start()
        window = self.accounts_tab(tree)
        self.add_account(window, "GitHub", [("URL", self.providers.github.base_url)],
                         GITHUB_TOKEN)
        wait_for("the account", lambda: self.accounts_in(window) == ACCOUNTS[:1])

        step("a second start shows the running copy's panel and ends with 0")
        self.assertTrue(self.hidden())
        second = App(environment=accessibility.ENVIRONMENT)
        self.addCleanup(second.close)
        self.assertEqual(second.wait_for_exit(), 0, "\n".join(second.lines()))
        wait_for("the running copy's panel", lambda: visible_windows("Search"))
        self.assertEqual(len(self.tray_items()), 1)
        self.assertFalse(second.messages(), "the second start built an application")

        step('"-reset-data" while it runs changes nothing and says why')
        refused = App("-reset-data", environment=accessibility.ENVIRONMENT)
        self.addCleanup(refused.close)
        self.assertEqual(refused.wait_for_exit(), 1)
        self.assertEqual(refused.lines(), [
            "Mirevale is already running, so -reset-data changed nothing. Quit Mirevale, then "
            "start it again with -reset-data."])
        self.assertEqual(len(self.tray_items()), 1)
        key("Escape")
        wait_for("the panel to hide", self.hidden)

        step("the running copy adds an account and pins a result: everything is stored")
        self.add_account(window, "GitLab", [("URL", self.providers.gitlab.base_url)],
                         GITLAB_TOKEN)
        wait_for("two accounts", lambda: self.accounts_in(window) == ACCOUNTS[:2])
        panel = accessibility.show_panel(tree)
        key("Tab")
        wait_for("the merge requests",
                 lambda: [row for row in self.results(panel) if row[0] == "Participating"])
        chosen = wait_for("a selected result", lambda: self.selected_result(panel))
        key("ctrl+p")
        wait_for("the pin", lambda: self.results(panel)[:1]
                 and self.results(panel)[0][:2] == ("Pinned", chosen))
        key("Escape")
        self.quit(app, SECRETS)
        stored = json.loads(keyring_item.read())
        self.assertEqual(sorted(entry["username"] for entry in stored), ["ana", "bea"])
        self.assertEqual(len(pinned_ids()), 1)

    def test_onboarding_with_a_shortcut_stored(self):
        """Accepting ends the onboarding at once, and the panel has its content."""
        write_settings([CTRL_SHIFT_SPACE])
        app, tree = self.start()
        self.window(tree, ONBOARDING).find("Accept & continue", "push button").click()
        wait_for("the onboarding to close", lambda: not visible_windows(ONBOARDING))
        self.assertEqual(settings_with("hasAgreedWithEULA"), ["hasAgreedWithEULA=true"])
        panel = show_panel_with_the_shortcut()
        wait_for("the panel's content", lambda: drawn(panel))
        self.hide_panel_with_the_shortcut()
        self.quit(app, SECRETS)

    def test_quit_on_the_licence(self):
        """Quit ends the program cleanly and stores no answer to the licence."""
        app, tree = self.start()
        self.window(tree, ONBOARDING).find("Quit", "push button").click()
        self.assertEqual(app.wait_for_exit(), 0, "\n".join(app.lines()))
        self.assertEqual(settings_with("hasAgreedWithEULA"), [], "quitting wrote the agreement")


if __name__ == "__main__":
    unittest.main(verbosity=2)
