// A window's child by name, looked up again only when the one found is no
// longer the answer findChild would give.
#include "named_child.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

TEST(NamedChild, FollowsTheChildThroughItsEnd) {
  QWidget window;
  QWidget panel(&window);
  auto* label = new QLabel(&panel);
  label->setObjectName("lStatus");
  EXPECT_EQ(namedChild<QLabel>(window, "lStatus"), label);
  EXPECT_EQ(namedChild<QLabel>(window, "lStatus"), label);

  // Gone: another made in its place.
  delete label;
  EXPECT_EQ(namedChild<QLabel>(window, "lStatus"), nullptr);
  auto* again = new QLabel(&window);
  again->setObjectName("lStatus");
  EXPECT_EQ(namedChild<QLabel>(window, "lStatus"), again);

  // Renamed.
  again->setObjectName("lOther");
  EXPECT_EQ(namedChild<QLabel>(window, "lStatus"), nullptr);
  again->setObjectName("lStatus");
  EXPECT_EQ(namedChild<QLabel>(window, "lStatus"), again);

  // Moved out of the window.
  QWidget elsewhere;
  again->setParent(&elsewhere);
  EXPECT_EQ(namedChild<QLabel>(window, "lStatus"), nullptr);
  EXPECT_EQ(namedChild<QLabel>(elsewhere, "lStatus"), again);
}

TEST(NamedChild, GivesFindChildsAnswerOnceANamesakeCame) {
  QWidget window;
  QWidget deep(&window);
  auto* inner = new QLabel(&deep);
  inner->setObjectName("lValue");
  EXPECT_EQ(namedChild<QLabel>(window, "lValue"), inner);
  // A second one nearer the window: findChild takes the window's own
  // children first.
  auto* outer = new QLabel("", &window);
  outer->setObjectName("lValue");
  EXPECT_EQ(window.findChild<QLabel*>("lValue"), outer);
  EXPECT_EQ(namedChild<QLabel>(window, "lValue"), outer);
  EXPECT_EQ(namedChild<QLabel>(window, "lValue"), outer);
  delete outer;
  EXPECT_EQ(namedChild<QLabel>(window, "lValue"), inner);
}

TEST(NamedChild, KeepsTheClassesApart) {
  QWidget window;
  auto* box = new QWidget(&window);
  box->setObjectName("pRider1");
  EXPECT_EQ(namedChild<QWidget>(window, "pRider1"), box);
  EXPECT_EQ(namedChild<QLabel>(window, "pRider1"), nullptr);
  auto* label = new QLabel(&window);
  label->setObjectName("pRider1");
  EXPECT_EQ(namedChild<QLabel>(window, "pRider1"), label);
}
