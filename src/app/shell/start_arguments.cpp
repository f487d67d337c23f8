#include "app/shell/start_arguments.h"

#include <array>
#include <string_view>

namespace {

// One recognised word. The group names the switch the word decides; once a
// word of a group has been seen, later words of that group are ignored.
struct TArgumentWord {
  std::string_view word;  // lower case
  std::string_view group;
  void (*apply)(TStartArguments&);
};

constexpr std::array kWords{
    TArgumentWord{"noskia", "canvas", [](TStartArguments& a) { a.skia = false; }},
    TArgumentWord{"skia", "canvas", [](TStartArguments& a) { a.skia = true; }},
    TArgumentWord{"simulate", "bluetooth", [](TStartArguments& a) { a.simulateBluetooth = true; }},
};

}  // namespace

TStartArguments parseStartArguments(const QStringList& arguments) {
  TStartArguments result;
  result.arguments = arguments;
  QStringList decidedGroups;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString word = arguments[i].toLower();
    for (const TArgumentWord& known : kWords) {
      const QString group = QString::fromLatin1(known.group.data(), known.group.size());
      if (word != QLatin1String(known.word.data(), known.word.size())) continue;
      if (decidedGroups.contains(group)) continue;
      known.apply(result);
      decidedGroups << group;
    }
  }
  return result;
}
