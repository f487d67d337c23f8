// The question captions name what the window shows: the plan question asks
// "for Anna" or "for Ben", the start page's "Activate" names its boxes and
// offers rider 2 only while his box is on the page.

#include "app/program/question_facts.h"
#include "model/rider/rider.h"

#include <QPushButton>

#include <gtest/gtest.h>

TEST(QuestionFacts, CaptionsNameTheRidersAndTheStartPagesBoxes) {
  QWidget window;
  auto* page = new QWidget(&window);
  auto* label1 = new QPushButton("Anna R.", page);
  label1->setObjectName("lWizardRider1");
  auto* label2 = new QPushButton("Ben R.", page);
  label2->setObjectName("lWizardRider2");
  auto* box2 = new QWidget(page);
  box2->setObjectName("rWizardRider2");
  TRider anna, ben;
  anna.name = "Anna";
  ben.name = "Ben";
  bool started = false;
  const TQuestionFactSources sources{window,
                                     [&](int nr) -> const TRider* { return nr == 1 ? &anna : &ben; },
                                     [&] { return !started; }, {}, {}};

  const TQuestionFacts facts = questionFacts(sources);
  const TQuestionLayout plan = questionLayout(87, facts);
  EXPECT_EQ(plan.yesCaption, "for Anna");
  EXPECT_EQ(plan.okCaption, "for Ben");
  const TQuestionLayout activate = questionLayout(103, facts);
  EXPECT_EQ(activate.yesCaption, "Activate Anna R.");
  EXPECT_EQ(activate.okCaption, "Activate Ben R.");
  EXPECT_TRUE(activate.okVisible);
  EXPECT_TRUE(questionLayout(105, facts).okVisible);

  box2->hide();
  started = true;
  EXPECT_FALSE(questionLayout(103, questionFacts(sources)).okVisible);
  EXPECT_FALSE(questionLayout(105, questionFacts(sources)).okVisible) << "the ride has begun";
  // Without a second rider his caption names nobody.
  const TQuestionFactSources alone{window, [&](int nr) -> const TRider* { return nr == 1 ? &anna : nullptr; },
                                   {}, {}, {}};
  EXPECT_EQ(questionLayout(85, questionFacts(alone)).yesCaption, "for Anna");
}
