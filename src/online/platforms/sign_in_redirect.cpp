/*
 * Takes the code out of a sign-in's return address, but only after the place, the code and the
 * state have passed in turn. newState makes the state, which the caller must keep until capture
 * compares it.
 */
#include "online/platforms/sign_in_redirect.h"

#include <QRandomGenerator>
#include <QUrlQuery>

QString TSignInRedirect::codeOf(const QString& address) {
  qsizetype at = address.indexOf("&code=");
  if (at < 0) at = address.indexOf("?code=");
  if (at < 0) return {};
  // Both patterns are six characters long. The code is cut out as it stands, without
  // percent-decoding.
  const QString rest = address.mid(at + 6);
  const qsizetype amp = rest.indexOf('&');
  return amp < 0 ? rest : rest.left(amp);
}

namespace {

// Trailing slashes are dropped, so "/app/" equals "/app" and "/" equals an empty path.
QString redirectPathOf(const QUrl& url) {
  QString path = url.path();
  while (path.endsWith('/')) path.chop(1);
  return path;
}

bool sameRedirectPlace(const QUrl& address, const QString& redirect) {
  const QUrl target(redirect);
  if (redirect.isEmpty() || !target.isValid()) return false;
  // The port counts too; -1 stands for an address that names none.
  return address.scheme().compare(target.scheme(), Qt::CaseInsensitive) == 0 &&
         address.host().compare(target.host(), Qt::CaseInsensitive) == 0 &&
         address.port(-1) == target.port(-1) && redirectPathOf(address) == redirectPathOf(target);
}

}  // namespace

QString TSignInRedirect::capture(const QString& address, const QStringList& redirects,
                                 const QString& expectedState) {
  const QUrl url(address);
  bool known = false;
  for (const QString& redirect : redirects) known = known || sameRedirectPlace(url, redirect);
  if (!known) return {};
  const QString code = codeOf(address);
  if (code.isEmpty()) return {};
  if (QUrlQuery(url).queryItemValue("state", QUrl::FullyDecoded) != expectedState) return {};
  return code;
}

QString TSignInRedirect::newState() {
  QString state;
  // Padding each number to eight hex digits gives a fixed 32 characters.
  for (int i = 0; i < 4; ++i)
    state += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
  return state;
}
