// The translation files: load a table and look up every number it names
// the way the window does (plain, with line breaks, unit captions).
#include "foundation/translation.h"
#include "fuzz_harness.h"

#include <QRegularExpression>

#include <exception>

SPINDORA_FUZZ_HARNESS(translation) {
  TFuzzRun run;
  const QString file = run.write("docs/Spindora.lang.de", input);
  try {
    translation::init(file);
  } catch (const std::exception&) {
    return;  // the previous table stays
  }
  translation::lineCount();
  static const QRegularExpression number("^\\s*(-?\\d+)=", QRegularExpression::MultilineOption);
  auto matches = number.globalMatch(QString::fromUtf8(input));
  for (int seen = 0; matches.hasNext() && seen < 200; ++seen) {
    const int id = matches.next().captured(1).toInt();
    translation::get(id, "default");
    if (translation::getX(id, "default").contains('|'))
      fuzzFinding(QString("text %1 keeps a line-break mark").arg(id));
    translation::getUnit(id, true);
    translation::getUnit(id, false);
  }
  translation::init(QString());  // back to no table for the next input
}
