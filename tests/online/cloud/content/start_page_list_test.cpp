// Start pages: the rotation built from a language's archive, never empty.

#include "../../../foundation/test_files.h"
#include "log_capture.h"
#include "online/cloud/content/start_page_list.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Packs small zip archives in a temporary directory, gives them to TStartPageList and checks which
// pages come out, in which order and with which log lines. archive() and png() make the input, and
// the blue standard image is the fallback that can be told from the red and green members. The
// last test reads an archive of the content pack instead.
class StartPages : public ::testing::Test {
protected:
  void SetUp() override { standard.fill(Qt::blue); }
  // An archive of the given members (stored, by the outside zip tool).
  QString archive(const std::vector<std::pair<QString, QByteArray>>& members) {
    // The counter gives each call its own folder and zip name (m1 with startPage_en1.zip, then
    // m2), so a second archive in one test does not mix with the first.
    const QString folder = dir.path() + "/m" + QString::number(++made);
    QStringList names;
    for (const auto& [name, bytes] : members) {
      writeBytes(folder + "/" + name, bytes);
      names << name;
    }
    const QString zip = dir.path() + "/startPage_en" + QString::number(made) + ".zip";
    QProcess p;
    // Running inside the folder stores the members under their bare names, such as One.png, which
    // the filename attributes refer to.
    p.setWorkingDirectory(folder);
    p.start("zip", QStringList{"-q", "-0", zip} + names);
    EXPECT_TRUE(p.waitForFinished() && p.exitCode() == 0);
    return zip;
  }
  static QByteArray png(Qt::GlobalColor colour) {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }

  LogCapture log;
  QTemporaryDir dir;
  QImage standard{4, 4, QImage::Format_RGB32};
  int made = 0;
};

TEST_F(StartPages, PagesOfTheLanguage) {
  const QByteArray start =
      "<startpages ReplaceOriginal=\"false\">\r\n"
      "<startPage language=\"en\" filename=\"One.png\" link=\"https://a.example/x\"/>\r\n"
      "<startpage language=\"en\" filename=\"two.png\"/>\r\n"
      "<startpage language=\"de\" filename=\"two.png\"/>\r\n</startpages>\r\n";
  const QString zip = archive({{"Spindora.start", start}, {"One.png", png(Qt::red)},
                               {"two.png", png(Qt::green)}});
  // EN must match the lines marked en. Two of the three lines are for that language, which with
  // the standard page in front makes 3. The function passed last always returns 1, so
  // getStartPage() gives pages[1].
  TStartPageList pages(zip, "EN", standard, [](int) { return 1; });
  ASSERT_EQ(pages.count(), 3);
  EXPECT_TRUE(pages[0].defaultPage);
  EXPECT_EQ(pages[1].link, "https://a.example/x");
  EXPECT_EQ(pages[1].bitmap.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_TRUE(pages[2].link.isEmpty());
  EXPECT_FALSE(pages.getStartPage().defaultPage);
  EXPECT_EQ(&pages.getStartPage(), &pages[1]);
  // No line for the language: the standard page alone.
  TStartPageList french(zip, "FR", standard);
  ASSERT_EQ(french.count(), 1);  // the standard page that replaceoriginal="false" keeps
  EXPECT_TRUE(french[0].defaultPage);
  const QString onlyPictures = archive({{"Spindora.start",
                                         "<startpage language=\"en\" filename=\"a.png\"/>\r\n"},
                                        {"a.png", png(Qt::red)}});
  // No line is for IT and nothing here asks to keep the standard page, so an empty rotation is
  // what the fallback has to prevent.
  TStartPageList none(onlyPictures, "IT", standard);
  ASSERT_EQ(none.count(), 1);
  EXPECT_TRUE(none[0].defaultPage);
  EXPECT_EQ(none.getStartPage().bitmap, standard);
}

TEST_F(StartPages, BrokenArchivesGiveTheStandardPage) {
  TStartPageList missing(dir.path() + "/none.zip", "en", standard);
  ASSERT_EQ(missing.count(), 1);
  EXPECT_EQ(log.messages().filter("Standard-Start-Page inited").size(), 1);
  writeBytes(dir.path() + "/broken.zip", "PK not an archive");
  TStartPageList broken(dir.path() + "/broken.zip", "en", standard);
  ASSERT_EQ(broken.count(), 1);
  EXPECT_TRUE(broken[0].defaultPage);
  EXPECT_EQ(log.messages().filter("Can`t read start-page-config: ").size(), 1);
  // A member that is no picture is skipped; the rest of the rotation stays.
  const QString zip = archive({{"Spindora.start",
                                "<startpage language=\"en\" filename=\"bad.png\"/>\r\n"
                                "<startpage language=\"en\" filename=\"good.png\"/>\r\n"
                                "<startpage language=\"en\" filename=\"absent.png\"/>\r\n"},
                               {"bad.png", "not a picture"}, {"good.png", png(Qt::green)}});
  TStartPageList partly(zip, "en", standard);
  // Of three named pictures only good.png loads. Since one page is left, the standard page is not
  // added.
  ASSERT_EQ(partly.count(), 1);
  EXPECT_FALSE(partly[0].defaultPage);
  // Unreadable bytes and an absent member are reported with the same message, once for each
  // picture.
  EXPECT_EQ(log.messages().filter(QRegularExpression("^Can`t read bitmap (bad|absent).png in ")).size(), 2);
}

TEST_F(StartPages, TheContentPackHasTwoPicturesAndTheStandardPage) {
  TStartPageList pages(QStringLiteral(CONTENT_PACK_DIR) + "/downloads/startPage_en.zip", "en", standard);
  ASSERT_EQ(pages.count(), 3);
  EXPECT_EQ(pages[1].bitmap.size(), QSize(960, 540));
  EXPECT_EQ(pages[1].link, "https://www.spindora.example.org/news");
}

}  // namespace
