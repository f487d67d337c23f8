#pragma once
// The texts every tethering message is made of: the escaped join and split,
// the manager command, the profile description with its allowed connections,
// and the protocol command between two profiles.
//
// These are wire rules shared with the companion application, kept exactly
// as the peers expect them, including their quirks: a backslash is never
// escaped itself (a field ending in one glues itself to the next field),
// manager-command parameters are unescaped twice, and a trailing separator
// yields no empty last piece. All texts travel as UTF-8 bytes.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// One manager command (discovery, pairing, profile lists, notifications).
struct TTetheringManagerCommand {
  bool ValidCommand = false;  // set by the parser
  QString CommandText;        // the command word, e.g. "TetheringRequestPair"
  QString ConnectionString;   // the sender's own adapter connection string
  int Version = 0;            // manager protocol version of this exchange
  QStringList Params;
};

// How one protocol of a profile is reached on one adapter.
struct TTetheringAllowedConnection {
  QString ProtocolType;  // e.g. "TCP"
  QString AdapterType;   // e.g. "Network"
  QString Connection;    // connection string of that protocol
  bool operator==(const TTetheringAllowedConnection&) const = default;
};
using TTetheringAllowedConnections = QList<TTetheringAllowedConnection>;

// One profile as remote managers see it.
struct TTetheringProfileInfo {
  QString ManagerIdentifier;
  QString ProfileIdentifier;
  QString ProfileText;
  QString ProfileGroup;
  QString ProfileType;
  int ProfileVersion = 0;
  TTetheringAllowedConnections AllowedConnections;
  bool operator==(const TTetheringProfileInfo&) const = default;
};
using TTetheringProfileInfoList = QList<TTetheringProfileInfo>;

enum class TTetheringCommandType {
  Command,
  SendResponse,
  CloseConnection,
  CreateConnection,
  SendStream,
  ReadStream,
  None,
  SendString,
  ReadString
};

// A command between two profiles. Only FCommand, FVersion and FParameters
// travel; the type and the data object are local.
struct TTetheringCommand {
  TTetheringCommandType FCommandType = TTetheringCommandType::Command;
  QString FCommand;
  QStringList FParameters;
  QObject* FData = nullptr;  // not owned
  int FVersion = 0;

  TTetheringCommand() = default;
  TTetheringCommand(const QString& command, int version) : FCommand(command), FVersion(version) {}
  TTetheringCommand(const QString& command, int version, QObject* data, const QStringList& params)
      : FCommand(command), FParameters(params), FData(data), FVersion(version) {}
  TTetheringCommand(TTetheringCommandType type, const QString& command, int version,
                    const QStringList& params)
      : FCommandType(type), FCommand(command), FParameters(params), FVersion(version) {}
  TTetheringCommand(TTetheringCommandType type, const QString& command, int version, QObject* data,
                    const QStringList& params)
      : FCommandType(type), FCommand(command), FParameters(params), FData(data), FVersion(version) {}
};

// Separators of the layer.
inline constexpr QChar kTetheringFieldSeparator = u'|';
inline constexpr QChar kTetheringCommandTerminator = u'~';
inline constexpr QChar kTetheringCommandSeparator = u'$';
inline constexpr QChar kTetheringParameterSeparator = u'#';
inline constexpr QChar kTetheringProfileSeparator = u'\n';
// The marker that ends a profile list.
inline const QString kTetheringEndProfiles = QStringLiteral("TetheringEndProfiles");
// "Not known yet" in connection strings and filter lists.
inline const QString kTetheringEmptyToken = QStringLiteral("EMPTYTOKEN");

// Every sep in text preceded by a backslash.
QString EscapeSeparator(const QString& text, QChar sep);
// Every backslash + sep in text replaced by sep.
QString UnescapeSeparator(const QString& text, QChar sep);
// The items escaped for sep and joined by it; empty for no items.
QString JoinEscaped(QChar sep, const QStringList& items);
// The pieces between the unescaped separators, each unescaped. A separator
// at the very start is not a split point; a trailing separator gives no
// empty last piece; an empty text gives no piece.
QStringList SplitEscaped(const QString& text, QChar sep);

TTetheringManagerCommand FillManagerCommand(const QString& commandText,
                                            const QString& connectionString, int version,
                                            const QStringList& params);
// The command's text, terminator included.
QString ManagerCommandToText(const TTetheringManagerCommand& command);
// A received command without its terminator; ValidCommand says whether it
// could be read (at least three fields, a numeric version).
TTetheringManagerCommand ParseManagerCommand(const QString& text);
inline int ParamCount(const TTetheringManagerCommand& command) {
  return static_cast<int>(command.Params.size());
}

// "ProtocolType,AdapterType,Connection;" per entry, nothing escaped.
QString AllowedConnectionsToText(const TTetheringAllowedConnections& list);
// One entry per ";"-piece (empty pieces count); a piece that is not three
// ","-parts gives an entry with empty fields. An empty text gives none.
TTetheringAllowedConnections AllowedConnectionsFromText(const QString& text);
QString ProfileInfoToText(const TTetheringProfileInfo& info);
// Exactly seven fields, else an empty record; a version that is not a number
// raises EConvertError.
TTetheringProfileInfo ProfileInfoFromText(const QString& text);

// The profile list as sent in "TetheringBeginProfiles": each profile text
// followed by LF, then the end marker.
QString ProfileListToText(const QStringList& profileTexts);
// The profile texts of such a list: the marker and the LF before it removed
// (the last 21 characters), the rest split at LF.
QStringList ProfileListTexts(const QString& listText);

QString CommandToText(const TTetheringCommand& command);
QByteArray CommandToBytes(const TTetheringCommand& command);
// The command of a received frame; FVersion keeps initialVersion when the
// frame carries no version. A version that is not a number raises
// EConvertError.
TTetheringCommand CommandFromBytes(const QByteArray& bytes, int initialVersion = 0);
