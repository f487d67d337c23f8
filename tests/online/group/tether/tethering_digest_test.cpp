// Digests and tokens checked against tools we did not write: coreutils'
// sha1sum over the UTF-8 bytes.
#include "online/group/tether/tethering_digest.h"
#include "run_program.h"

#include <QSet>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

QString sha1sum(const QByteArray& bytes) {
  QTemporaryFile file;
  if (!file.open()) return {};
  file.write(bytes);
  file.flush();
  const TRun result = run("sha1sum", {file.fileName()}, false);
  return result.exitCode == 0 ? result.out.section(u' ', 0, 0) : result.out;
}

TEST(TetheringDigestTest, DigestsAreTheSha1OfTheUtf8Text) {
  // FIPS 180's example.
  EXPECT_EQ(HashText("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  struct TCase {
    QString secret;
    QString token;
  };
  const TCase cases[] = {{"abc", ""}, {"Größe", "Ab3+-/*_9z"}, {"Spindora9051784", "0123456789"}, {"", ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE((c.secret + "+" + c.token).toStdString());
    const QString digest = TetheringDigest(c.secret, c.token);
    EXPECT_EQ(digest, sha1sum((c.secret + c.token).toUtf8()));
    EXPECT_EQ(digest.size(), 40);
    EXPECT_EQ(digest, digest.toLower());
  }
  // Not the Latin-1 or UTF-16 bytes.
  EXPECT_NE(HashText("Größe"), sha1sum(QString("Größe").toLatin1()));
}

TEST(TetheringDigestTest, TokensComeFromTheAlphabet) {
  EXPECT_EQ(kTetheringTokenAlphabet.size(), 67);
  QSet<QString> seen;
  QSet<QChar> used;
  for (int i = 0; i < 2000; ++i) {
    const QString token = RandomText(kTetheringTokenLength);
    ASSERT_EQ(token.size(), 10);
    for (QChar c : token) {
      ASSERT_TRUE(kTetheringTokenAlphabet.contains(c)) << token.toStdString();
      used << c;
    }
    seen << token;
  }
  EXPECT_EQ(seen.size(), 2000);  // 67^10 tokens: a repeat means a broken generator
  EXPECT_EQ(used.size(), 67);    // every character turns up in 20,000 draws
  EXPECT_EQ(RandomText(0), "");
}

}  // namespace
