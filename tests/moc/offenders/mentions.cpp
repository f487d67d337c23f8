// Not a Qt object: a class with Q_OBJECT would need moc, this one has none.
const char* kHint = "add Q_OBJECT and include \"mentions.moc\"";  // Q_GADGET
