/*
 * Checks that strings gather on the system clipboard one per line, where true starts afresh and
 * false adds to what is there.
 */
#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

TEST(Clipboard, CollectsLines) {
  TClipboard::strToClipboard("first", true);
  TClipboard::toClipboard({"second", "third"}, false);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "first\nsecond\nthird\n");
  TClipboard::strToClipboard("only", true);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "only\n");
}

}  // namespace
