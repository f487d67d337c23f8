#pragma once
// Opening a web page in the user's desktop browser, behind a port so the
// links and answers test without a browser. The caller never waits and
// never learns the outcome.

#include <QStringList>
#include <QUrl>

#include <mutex>

class IUrlOpener {
public:
  virtual ~IUrlOpener() = default;
  // Any thread.
  virtual void openUrl(const QUrl& url) = 0;
};

// The desktop's browser (QDesktopServices), asked on the main thread after
// the caller has gone on.
class TDesktopUrlOpener : public IUrlOpener {
public:
  void openUrl(const QUrl& url) override;
};

// Test double: keeps every address it was asked to open.
class TRecordingUrlOpener : public IUrlOpener {
public:
  void openUrl(const QUrl& url) override {
    std::lock_guard guard(lock);
    opened << url.toString();
  }
  QStringList urls() const {
    std::lock_guard guard(lock);
    return opened;
  }

private:
  mutable std::mutex lock;
  QStringList opened;
};
