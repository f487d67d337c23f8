/*
 * Opens a URL with the desktop's handler on the main thread and logs failures.
 */
#include "app/shell/url_opener.h"

#include "foundation/main_thread.h"
#include "foundation/mlog.h"

#include <QDesktopServices>

void TDesktopUrlOpener::openUrl(const QUrl& url) {
  TMainThread::queue([url] {
    if (!QDesktopServices::openUrl(url)) mlog::error("Can´t open " + url.toString());
  });
}
