// Checks, random texts, signatures and facts about the machine.
#include "foundation/string_utils.h"

#include "foundation/mlog.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <stdexcept>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

// ---- Checks -------------------------------------------------------------------------

bool TStringUtils::isValidEmailAddress(const QString& mail) {
  // The checks below see only this trimmed, lower-case copy, so a true result does not mean that
  // the caller's own text is free of blanks around it.
  const QString address = mail.trimmed().toLower();
  const int length = static_cast<int>(address.size());
  if (address.contains("..")) {
    mlog::info(".. not allowed in mail: " + address);
    return false;
  }
  const int at = static_cast<int>(address.indexOf('@')) + 1;  // from 1; 0 when missing
  // A text starting with "@" gives 1 here, so an empty local part is refused together with a
  // missing "@".
  if (at <= 1) {
    mlog::info("Not @ in mail: " + address);
    return false;
  }
  const int dot = static_cast<int>(address.indexOf('.', at)) + 1;
  if (dot == 0 || dot < at + 3) {
    mlog::info(QString("Domain-Part of mail too short: %1 %2/%3").arg(address).arg(dot).arg(length));
    return false;
  }
  const int lastDot = static_cast<int>(address.lastIndexOf('.')) + 1;
  if (lastDot >= length - 1) {
    mlog::info(QString("Domain-Suffix of mail too short: %1 %2/%3").arg(address).arg(lastDot).arg(length));
    return false;
  }
  if (address.startsWith('-')) {
    mlog::info("Local-Part of mail cannot start with -: " + address);
    return false;
  }
  static const QString localChars = "abcdefghijklmnopqrstuvwxyz0123456789!#$%&*+-/=?^_`.{|}~";
  static const QString domainChars = "abcdefghijklmnopqrstuvwxyz0123456789-.";
  // Only the first "@" is skipped. A second one lies in the domain part, whose character set lacks
  // it, and is refused here.
  for (int i = 0; i < length; ++i) {
    const bool local = i < at - 1;
    if (i == at - 1) continue;  // the "@" itself
    if (!(local ? localChars : domainChars).contains(address[i])) {
      mlog::info(QString("Invalid character in %1 on position (%2 part) %3 %4")
                     .arg(address, local ? "local" : "domain")
                     .arg(i + 1)
                     .arg(address[i]));
      return false;
    }
  }
  return true;
}

// True needs one ASCII capital, one ASCII small letter and one digit. A character outside these
// and the listed punctuation ends the check with false, so "Ab1" passes while "Ab1!" and an empty
// text fail.
bool TStringUtils::checkForLowercaseUppercaseNumber(const QString& str) {
  bool upper = false, lower = false, digit = false;
  for (QChar c : str) {
    if (c >= 'A' && c <= 'Z') upper = true;
    else if (c >= 'a' && c <= 'z') lower = true;
    else if (c >= '0' && c <= '9') digit = true;
    else if (!QString("_-+:() ").contains(c)) return false;
  }
  return upper && lower && digit;
}

bool TStringUtils::isBike(const QString& typeStr) {
  const QString type = typeStr.toLower();
  return type == "road" || type == "triathlon" || type == "mtb";
}

namespace {
// Draws each character independently, so repeats are possible. The alphabet must not be empty; a
// len of zero or less gives an empty text, which is why the reserve is clamped to 0.
QString randomFrom(const QString& alphabet, int len) {
  QString result;
  result.reserve(std::max(len, 0));
  QRandomGenerator* random = QRandomGenerator::system();  // cryptographic source
  // The upper bound of bounded() is exclusive, so the index stays inside the alphabet.
  for (int i = 0; i < len; ++i)
    result += alphabet[static_cast<int>(random->bounded(static_cast<quint32>(alphabet.size())))];
  return result;
}
}  // namespace

QString TStringUtils::getRandomString(int len) {
  return randomFrom("0123456789abcdefghijklmnopqrstuvwxyz", len);
}

// The alphabet is the set of characters that URLs allow unescaped, so the result needs no
// percent-encoding. The length is the caller's to choose; no limit is checked.
QString TStringUtils::getRandomCodeVerifier(int len) {
  return randomFrom("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~", len);
}

// HMAC-SHA1 over the UTF-8 bytes of both texts. The 20-byte digest becomes 28 Base64 characters,
// which may include "+", "/" and "=" and so need escaping inside a URL.
QString TStringUtils::generateSignature(const QString& signatureBase, const QString& key) {
  return QString::fromLatin1(
      QMessageAuthenticationCode::hash(signatureBase.toUtf8(), key.toUtf8(), QCryptographicHash::Sha1)
          .toBase64());
}

// Two capital hex digits per byte with a blank between bytes: the bytes 10 and 255 give "0A FF".
QString TStringUtils::BytesToString(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString TStringUtils::byteDynArrayToString(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64());
}

// ---- System information ----------------------------------------------------------------

QString TStringUtils::getComputerName() {
  const QString name = QSysInfo::machineHostName().left(253);
  // Callers never get an empty name; they must be ready for the exception instead.
  if (name.isEmpty()) throw std::runtime_error("Computer name not detected");
  return name;
}

// A default-constructed QLocale is the program's default locale, which is the system's unless
// QLocale::setDefault changed it.
QString TStringUtils::getCountryCode() { return getCountryCode(QLocale()); }

QString TStringUtils::getCountryCode(const QLocale& locale) {
  return QLocale::territoryToCode(locale.territory()).left(2).toUpper();
}

QString TStringUtils::getWindowsBuild() { return {}; }

// Read from the system's interface list rather than Qt Network's, which
// would bring Qt Network (and Kerberos with it) into every start.
QString TStringUtils::getLocalIPAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  QString found;
  // The first IPv4 address that passes the filters ends the loop, so with several networks the
  // system's order of interfaces decides.
  for (const ifaddrs* entry = list; entry && found.isEmpty(); entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test must come before the
    // family is read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    // s_addr is in network byte order; after ntohl the top byte is the first number of the
    // address, 192 for 192.168.0.5.
    if ((ntohl(address.s_addr) >> 24) == 127) continue;  // 127.0.0.0/8 is the loopback's
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address, text, sizeof text)) found = QString::fromLatin1(text);
  }
  // The list belongs to the caller of getifaddrs. found holds its own copy of the text, so it
  // outlives the list.
  freeifaddrs(list);
  return found;
}

int TStringUtils::getNumberOfThreads() { return QThread::idealThreadCount(); }

QString TStringUtils::OSArchitectureToStr(int architecture) {
  switch (architecture) {
    case arIntelX86: return "Intel X86";
    case arIntelX64: return "Intel X64";
    case arARM32: return "ARM32";
    case arARM64: return "ARM64";
    default: return "Unkown OS Architecture";
  }
}

QString TStringUtils::OSPlatformToStr(int platform) {
  switch (platform) {
    case pfWindows: return "Windows";
    case pfMacOS: return "MacOS";
    case pfiOS: return "iOS";
    case pfAndroid: return "Android";
    case pfWinRT: return "Windows RT";
    case pfLinux: return "Linux";
    default: return "Unknown OS Platform";
  }
}

// Any style other than "light", in whatever case, counts as dark, even an unknown one; an empty
// style does not.
bool TStringUtils::isDarkmodeOn(const QString& usedStyle) {
  return !usedStyle.isEmpty() && usedStyle.toLower() != "light";
}

QString TStringUtils::getDeviceDetails() { return {}; }

// getDeviceDetails gives an empty text here, so no model name matches and the answer is false.
bool TStringUtils::getSlowHardware() { return isSlowHardwareModel(getDeviceDetails()); }

// Compares the number between the model name and the comma: "iPhone6,1" gives 6 and is slow,
// "iPad13,4" gives 13 and is not. The offsets assume that the text begins with the name.
bool TStringUtils::isSlowHardwareModel(const QString& model) {
  int start = -1;
  if (model.contains("iPad")) start = 4;
  else if (model.contains("iPhone")) start = 6;
  if (start < 0) return false;
  const int comma = model.indexOf(',', start);
  if (comma < 0) return false;
  const QString number = model.mid(start, comma - start);
  // More than nine digits could overflow toInt, which would then return 0 and make the model count
  // as slow.
  if (!isIntNumber(number) || number.size() > 9) return false;
  return number.toInt() < 7;
}

bool TStringUtils::isChromeOS() { return false; }
bool TStringUtils::isHarmonyOS() { return false; }
bool TStringUtils::isFireOS() { return false; }

QString TStringUtils::getLineFeed() { return "\r\n"; }
