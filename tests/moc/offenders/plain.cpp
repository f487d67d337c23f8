// Offers one free function that gives 1 and needs nothing from Qt.
int plain() { return 1; }
