import Mirevale

// The Repositories tab.
ResultTabView {
    tab: SearchTab.repositories
}
