/*
 * Turns the layer's records into delimited text and back. JoinEscaped and SplitEscaped carry most
 * formats, and formats nest: each level escapes only its own separator, so a parameter list fits
 * inside a command and a connection list inside a profile. Fields are known by position alone,
 * which means each writer and its reader must change together. The functions share no state;
 * malformed input shows up as an empty record, a cleared ValidCommand or an exception, depending
 * on the reader.
 */
#include "online/group/tether/tethering_texts.h"

#include "foundation/string_utils.h"

namespace {

constexpr QChar kBackslash = u'\\';

// A split of the plain kind: every separator counts, empty pieces too; an
// empty text has no piece.
QStringList plainSplit(const QString& text, QChar sep) {
  // QString::split would return one empty piece for an empty text.
  if (text.isEmpty()) return {};
  return text.split(sep, Qt::KeepEmptyParts);
}

}  // namespace

QString EscapeSeparator(const QString& text, QChar sep) {
  QString result = text;
  result.replace(sep, QString(kBackslash) + sep);
  return result;
}

QString UnescapeSeparator(const QString& text, QChar sep) {
  QString result = text;
  result.replace(QString(kBackslash) + sep, QString(sep));
  return result;
}

QString JoinEscaped(QChar sep, const QStringList& items) {
  QStringList escaped;
  escaped.reserve(items.size());
  for (const QString& item : items) escaped << EscapeSeparator(item, sep);
  // {"a|b", "c"} joined by "|" becomes "a\|b|c".
  return escaped.join(sep);
}

QStringList SplitEscaped(const QString& text, QChar sep) {
  QStringList pieces;
  qsizetype start = 0;
  // In "a\|b|c" the separator at index 2 follows a backslash and is skipped; the one at 4 ends the
  // piece "a\|b", which unescapes to "a|b", and the rest gives "c". Empty pieces in the middle
  // survive: "a||b" gives "a", "" and "b".
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != sep) continue;
    // At the very start or right after a backslash the separator is part of
    // the field.
    if (i == 0 || text[i - 1] == kBackslash) continue;
    pieces << UnescapeSeparator(text.mid(start, i - start), sep);
    start = i + 1;
  }
  // For "a|" start is 2, equal to the size, so no empty last piece is added.
  if (start < text.size()) pieces << UnescapeSeparator(text.mid(start), sep);
  return pieces;
}

TTetheringManagerCommand FillManagerCommand(const QString& commandText,
                                            const QString& connectionString, int version,
                                            const QStringList& params) {
  // ValidCommand stays false here; it says nothing about a command built locally.
  TTetheringManagerCommand command;
  command.CommandText = commandText;
  command.ConnectionString = connectionString;
  command.Version = version;
  command.Params = params;
  return command;
}

QString ManagerCommandToText(const TTetheringManagerCommand& command) {
  QStringList items{command.CommandText, command.ConnectionString, QString::number(command.Version)};
  items << command.Params;
  // The terminator is escaped across the joined text and then added once bare, so only the final
  // "~" ends the command. Command "X", connection "h$1", version 2 and parameter "a~b" give
  // "X|h$1|2|a\~b~".
  return EscapeSeparator(JoinEscaped(kTetheringFieldSeparator, items), kTetheringCommandTerminator) +
         kTetheringCommandTerminator;
}

TTetheringManagerCommand ParseManagerCommand(const QString& text) {
  TTetheringManagerCommand command;
  const QStringList pieces = SplitEscaped(text, kTetheringFieldSeparator);
  if (pieces.size() < 3) return command;
  // A version that is not a number lands in the catch with the first two fields already filled, so
  // callers must test ValidCommand before using any of them. Because of the second unescape, a
  // parameter sent as "x\|y" arrives as "x|y".
  try {
    command.CommandText = pieces[0];
    command.ConnectionString = pieces[1];
    command.Version = TStringUtils::strToInt(pieces[2]);
    // The peers unescape each parameter once more.
    for (qsizetype i = 3; i < pieces.size(); ++i)
      command.Params << UnescapeSeparator(pieces[i], kTetheringFieldSeparator);
    command.ValidCommand = true;
  } catch (const std::exception&) {
    command.ValidCommand = false;
  }
  return command;
}

QString AllowedConnectionsToText(const TTetheringAllowedConnections& list) {
  QString text;
  // Every entry ends with ";", the last one included. A "," or ";" inside a field would shift the
  // parts when read back.
  for (const TTetheringAllowedConnection& entry : list)
    text += entry.ProtocolType + u',' + entry.AdapterType + u',' + entry.Connection + u';';
  return text;
}

TTetheringAllowedConnections AllowedConnectionsFromText(const QString& text) {
  TTetheringAllowedConnections list;
  // The ";" after the last entry leaves an empty piece, so "TCP,Network,h$1;" yields the entry
  // itself followed by one with empty fields.
  for (const QString& piece : plainSplit(text, u';')) {
    TTetheringAllowedConnection entry;
    const QStringList parts = piece.split(u',', Qt::KeepEmptyParts);
    if (parts.size() == 3) {
      entry.ProtocolType = parts[0];
      entry.AdapterType = parts[1];
      entry.Connection = parts[2];
    }
    list << entry;
  }
  return list;
}

QString ProfileInfoToText(const TTetheringProfileInfo& info) {
  return JoinEscaped(kTetheringFieldSeparator,
                     {info.ManagerIdentifier, info.ProfileIdentifier, info.ProfileText,
                      info.ProfileGroup, info.ProfileType, QString::number(info.ProfileVersion),
                      AllowedConnectionsToText(info.AllowedConnections)});
}

TTetheringProfileInfo ProfileInfoFromText(const QString& text) {
  TTetheringProfileInfo info;
  const QStringList pieces = SplitEscaped(text, kTetheringFieldSeparator);
  if (pieces.size() != 7) return info;
  info.ManagerIdentifier = pieces[0];
  info.ProfileIdentifier = pieces[1];
  info.ProfileText = pieces[2];
  info.ProfileGroup = pieces[3];
  info.ProfileType = pieces[4];
  // Nothing is caught here, unlike in ParseManagerCommand: a bad version reaches the caller as an
  // exception and no record is returned.
  info.ProfileVersion = TStringUtils::strToInt(pieces[5]);
  info.AllowedConnections = AllowedConnectionsFromText(pieces[6]);
  return info;
}

QString ProfileListToText(const QStringList& profileTexts) {
  QString text;
  // The texts go in as they are, so an LF inside one would later split it in two.
  for (const QString& profile : profileTexts) text += profile + kTetheringProfileSeparator;
  return text + kTetheringEndProfiles;
}

QStringList ProfileListTexts(const QString& listText) {
  // The marker and the line feed before it; a list without any profile is
  // the bare marker, one character shorter.
  const qsizetype cut = kTetheringEndProfiles.size() + 1;
  // The marker is 20 characters, so cut is 21. "P1\nP2\n" plus the marker has 26, leaving "P1\nP2"
  // and two texts. The ending is removed without being compared, so the caller must pass a
  // complete list.
  const QString rest = listText.size() > cut ? listText.left(listText.size() - cut) : QString();
  return SplitEscaped(rest, kTetheringProfileSeparator);
}

QString CommandToText(const TTetheringCommand& command) {
  // Parameters are joined first and become a single field: "Get", version 2 and {"a#b", "c"} give
  // "Get$2$a\#b#c". Without parameters the text is "Get$2$", which splits into two pieces and
  // reads back with an empty list.
  return JoinEscaped(kTetheringCommandSeparator,
                     {command.FCommand, QString::number(command.FVersion),
                      JoinEscaped(kTetheringParameterSeparator, command.FParameters)});
}

QByteArray CommandToBytes(const TTetheringCommand& command) {
  return CommandToText(command).toUtf8();
}

TTetheringCommand CommandFromBytes(const QByteArray& bytes, int initialVersion) {
  TTetheringCommand command;
  command.FVersion = initialVersion;
  const QStringList pieces = SplitEscaped(QString::fromUtf8(bytes), kTetheringCommandSeparator);
  if (!pieces.isEmpty()) command.FCommand = pieces[0];
  if (pieces.size() >= 2) command.FVersion = TStringUtils::strToInt(pieces[1]);
  // Exactly three pieces are needed; with any other number FParameters stays empty.
  if (pieces.size() == 3)
    command.FParameters = SplitEscaped(pieces[2], kTetheringParameterSeparator);
  return command;
}
