#pragma once
// The start tab's pictures: per language an archive
// "downloads\startPage_<lang>.zip" whose member "Spindora.start" names the
// pictures (and their links) for each language, and whether the standard
// page stays in the rotation. One page is chosen at random at each start.

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TStartPage {
public:
  TStartPage(QImage bitmap, QString link, bool defaultPage)
      : link(std::move(link)), bitmap(std::move(bitmap)), defaultPage(defaultPage) {}

  QString link;  // may be empty
  QImage bitmap;  // QImage shares the default picture's data, so every page may hold it
  bool defaultPage = false;
};

class TStartPageList {
public:
  // Draws an index in [0, count); the program passes a uniform generator.
  using TRandom = std::function<int(int count)>;

  // Never empty afterwards: every failure leaves at least the default page.
  TStartPageList(const QString& filename, const QString& language, const QImage& defaultBitmap,
                 TRandom random = {});

  bool replaceDefault = false;

  int count() const { return int(pages_.size()); }
  const TStartPage& operator[](int index) const { return *pages_[size_t(index)]; }
  const TStartPage& getStartPage() const;

private:
  void addDefault(const QImage& defaultBitmap);
  void readArchive(const QString& filename, const QString& language, const QImage& defaultBitmap);

  std::vector<std::unique_ptr<TStartPage>> pages_;
  TRandom random_;
};
