/*
 * Builds a centred, wrapping label sized once to the parent's present rectangle; without a parent
 * the caller owns it.
 */
#include "app/program/web_missing_notice.h"

#include "platform/modules/web_module.h"

#include <QLabel>

QLabel* makeWebMissingNotice(QWidget* parent) {
  auto* label = new QLabel(webModuleError(), parent);
  label->setObjectName("webModuleMissing");
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  if (parent) label->setGeometry(parent->rect());
  return label;
}
