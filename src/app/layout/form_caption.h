#pragma once
// The window caption. setFormCaptionSync may be called from any thread: on
// the main thread it sets the caption at once; elsewhere it hands a
// compare-and-set to the main thread and returns, so a worker never reads
// the caption and never waits for a main thread that may be waiting for it.

#include <QString>

#include <functional>

class TFormCaption {
public:
  TFormCaption(std::function<QString()> get, std::function<void(const QString&)> set)
      : get(std::move(get)), set(std::move(set)) {}

  QString getFormCaption() const { return get(); }
  void setFormCaption(const QString& text) { set(text); }
  void setFormCaptionSync(const QString& text);

private:
  void setWhenChanged(const QString& text);

  std::function<QString()> get;
  std::function<void(const QString&)> set;
};
