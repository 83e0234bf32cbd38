import Mirevale

// The Merge requests tab.
ResultTabView {
    tab: SearchTab.mergeRequests
}
