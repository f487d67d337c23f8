#pragma once
// The sign-in's return: the platform sends the browser to the program's web
// site with the code in the address. An address counts only when its
// scheme, host and path are those of one of the redirect addresses (a
// foreign page that merely mentions them does not), it carries a code, and
// its "state" is the one this sign-in sent.

#include <QString>
#include <QStringList>
#include <QUrl>

class TSignInRedirect {
public:
  TSignInRedirect() = delete;
  // The text after the first "&code=" (else "?code="), up to its first "&".
  static QString codeOf(const QString& address);
  // The address is a redirect of this sign-in: empty when not, else the code.
  static QString capture(const QString& address, const QStringList& redirects,
                         const QString& expectedState);
  // A new random value for the "state" of one sign-in.
  static QString newState();
};
