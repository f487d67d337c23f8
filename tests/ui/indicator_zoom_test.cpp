#include "ui/indicator_zoom.h"

#include <QApplication>
#include <QCheckBox>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace {

const QString kSheet = QStringLiteral(
    "/* QCheckBox::indicator { width: 99px; } */\n"
    "QLabel, QCheckBox { color: #FFFFFF; }\n"
    "QRadioButton::indicator { width: 12px; height: 12px; border: 2px solid #C0C0C0; border-radius: 8px; }\n"
    "QCheckBox::indicator { width: 12px; height: 12px; border: 2px solid #C0C0C0; border-radius: 3px; "
    "background: #343638; }\n"
    "QCheckBox::indicator:checked { width: 30px; border-color: #E6007E; }\n");

int markSide(QAbstractButton& box) {
  QStyleOptionButton option;
  option.initFrom(&box);
  const bool radio = qobject_cast<QRadioButton*>(&box) != nullptr;
  return box.style()
      ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, &box)
      .width();
}

class TIndicatorZoomTest : public ::testing::Test {
protected:
  void SetUp() override { qApp->setStyleSheet(kSheet); }
  void TearDown() override { qApp->setStyleSheet({}); }
};

}  // namespace

// The sizes come from the rules without a state; comments and other rules
// say nothing.
TEST_F(TIndicatorZoomTest, SizesAreReadFromTheSheetsPlainRules) {
  const TIndicatorLook look = TIndicatorLook::fromSheet(kSheet);
  EXPECT_EQ(look.checkBox, (TIndicatorSizes{12, 12, 2, 3}));
  EXPECT_EQ(look.radioButton, (TIndicatorSizes{12, 12, 2, 8}));
  EXPECT_FALSE(TIndicatorLook::fromSheet("QLabel { color: red; }").checkBox.given());
  EXPECT_EQ(TIndicatorLook::rule("QCheckBox", look.checkBox, 1.5),
            "QCheckBox::indicator { width: 18px; height: 18px; border-width: 3px; border-radius: 5px; }");
  EXPECT_EQ(TIndicatorLook::rule("QCheckBox", {}, 1.5), "");
}

// A box's mark at 150 is half as large again as at 100, its own sheet and
// its colours kept; back at 100 the box has its own sheet alone again.
TEST_F(TIndicatorZoomTest, AMarkFollowsTheZoomAndTheBoxKeepsItsOwnSheet) {
  const TIndicatorLook look = TIndicatorLook::fromSheet(kSheet);
  QCheckBox box("Trainer (Bike)");
  box.setStyleSheet("color: white");
  QRadioButton radio("FTMS");
  box.show();
  radio.show();
  QApplication::processEvents();
  EXPECT_EQ(markSide(box), 16);
  QPalette colours = box.palette();
  colours.setColor(QPalette::WindowText, QColor("#123456"));
  box.setPalette(colours);

  look.apply(&box, 1.5);
  look.apply(&radio, 1.5);
  EXPECT_EQ(markSide(box), 24);
  EXPECT_EQ(markSide(radio), 24);
  EXPECT_EQ(TIndicatorLook::ownSheet(&box), "color: white");
  EXPECT_EQ(box.palette().color(QPalette::WindowText), QColor("#123456"));
  const QString once = box.styleSheet();
  look.apply(&box, 1.5);
  EXPECT_EQ(box.styleSheet(), once);

  look.apply(&box, 1.0);
  EXPECT_EQ(box.styleSheet(), "color: white");
  EXPECT_EQ(markSide(box), 16);
}

// An owner's mark of its own side (the whole mark, its border inside, at
// 100) is the side the zoom scales.
TEST_F(TIndicatorZoomTest, AnOwnersSideIsScaled) {
  const TIndicatorLook look = TIndicatorLook::fromSheet(kSheet);
  QCheckBox box;
  box.setProperty("indicatorSide", 40);
  box.show();
  look.apply(&box, 1.0);
  EXPECT_EQ(markSide(box), 40);
  look.apply(&box, 1.5);
  EXPECT_EQ(markSide(box), 60);
}
