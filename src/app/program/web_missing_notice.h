#pragma once
// What stands where a web view would be when the web module cannot be
// loaded: the reason, so the rider knows why the page stays empty.

class QLabel;
class QWidget;

// A label child of parent filling it, named "webModuleMissing".
QLabel* makeWebMissingNotice(QWidget* parent);
