/*
 * Builds a token answer from three independent searches over one body, so a missing key leaves
 * just its own field empty, and converts the lifetime to an integer only on request.
 */
#include "online/platforms/platform_answer.h"

std::optional<QString> TPlatformAnswer::textValue(const QString& body, const QString& key) {
  const QString pattern = '"' + key + "\":\"";
  const qsizetype start = body.indexOf(pattern);
  if (start < 0) return std::nullopt;
  const qsizetype from = start + pattern.size();
  const qsizetype end = body.indexOf('"', from);
  // Without a closing quote, mid gets -1 and takes the rest of the body.
  return body.mid(from, end < 0 ? -1 : end - from);
}

std::optional<QString> TPlatformAnswer::numberValue(const QString& body, const QString& key) {
  const QString pattern = '"' + key + "\":";
  const qsizetype start = body.indexOf(pattern);
  if (start < 0) return std::nullopt;
  const qsizetype from = start + pattern.size();
  const qsizetype comma = body.indexOf(',', from);
  const qsizetype brace = body.indexOf('}', from);
  qsizetype end = comma;
  // In {"expires_in": 21600} no comma follows, so the brace ends the value and trimming leaves
  // "21600".
  if (end < 0 || (brace >= 0 && brace < comma)) end = brace;
  return body.mid(from, end < 0 ? -1 : end - from).trimmed();
}

TTokenAnswer TTokenAnswer::read(const QString& body) {
  return {TPlatformAnswer::textValue(body, "access_token"),
          TPlatformAnswer::numberValue(body, "expires_in"),
          TPlatformAnswer::textValue(body, "refresh_token")};
}

std::optional<int> TTokenAnswer::expiresSeconds() const {
  if (!expiresIn) return std::nullopt;
  bool ok = false;
  // toInt also refuses fractions, quoted digits and values too large for int.
  const int seconds = expiresIn->toInt(&ok);
  if (!ok) return std::nullopt;
  return seconds;
}
