// The ANT message parser over the stick's byte stream, in pieces as
// transfers deliver it, and the heart-rate page decoder on every message:
// the messages found, framed again, must parse to the same messages with
// nothing dropped. The network key reader takes the same bytes as text.
#include "fuzz_harness.h"
#include "platform/ant/ant_message.h"

SPINDORA_FUZZ_HARNESS(ant_message) {
  TFuzzBytes bytes(input);
  const int piece = 1 + bytes.byte() % 64;  // the transfer size
  const QByteArray stream = bytes.rest();
  TAntMessageParser parser;
  std::vector<TAntMessage> messages;
  for (qsizetype at = 0; at < stream.size(); at += piece)
    for (TAntMessage& message : parser.feed(stream.mid(at, piece))) messages.push_back(std::move(message));
  QByteArray framed;
  for (const TAntMessage& message : messages) {
    decodeAntHrPage(message.data);
    framed += TAntMessageCodec::encode(message.id, message.data);
  }
  TAntMessageParser again;
  const std::vector<TAntMessage> reparsed = again.feed(framed);
  if (again.droppedFrames() != 0) fuzzFinding("framed messages were dropped");
  if (reparsed.size() != messages.size()) fuzzFinding("framed messages parse to a different count");
  for (size_t i = 0; i < messages.size(); ++i)
    if (reparsed[i].id != messages[i].id || reparsed[i].data != messages[i].data)
      fuzzFinding(QString("message %1 changed when framed again").arg(i));
  parseAntNetworkKey(QString::fromLatin1(input));
}
