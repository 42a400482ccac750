#include "controls/radiogroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>

#include <algorithm>

#include "controls/classicstyle.h"

namespace {

// Items start 6 pixels in and reach the frame's inner edge, 2 pixels from
// the right: the longest item of the narrowest group, "Fast (stepped)" in
// 97 pixels, keeps a pixel clear of the frame.
constexpr int kItemLeft = 6;

}  // namespace

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this))
{
  setStyle(ClassicGroupBoxStyle());
  group_->setExclusive(true);
  connect(group_, &QButtonGroup::idToggled, this, &TRadioGroup::ButtonToggled);
}

void TRadioGroup::SetItems(const QStringList& items)
{
  quiet_ = true;
  for (QRadioButton* b : std::as_const(buttons_)) {
    group_->removeButton(b);
    delete b;
  }
  buttons_.clear();
  items_ = items;
  for (int i = 0; i < items_.size(); ++i) {
    auto* b = new QRadioButton(items_[i], this);
    b->setStyle(ClassicIndicatorStyle());
    group_->addButton(b, i);
    buttons_ << b;
    if (isVisible())
      b->show();
  }
  index_ = std::min(index_, int(items_.size()) - 1);
  ShowIndex();
  ArrangeButtons();
  quiet_ = false;
}

void TRadioGroup::SetItemIndex(int index)
{
  index = std::clamp(index, -1, int(items_.size()) - 1);
  if (index == index_)
    return;
  if (index < 0) {
    index_ = -1;
    quiet_ = true;
    ShowIndex();
    quiet_ = false;
    return;
  }
  buttons_[index]->setChecked(true);  // ButtonToggled records it and raises Click
}

QString TRadioGroup::ItemText() const
{
  return index_ < 0 ? QString() : items_[index_];
}

void TRadioGroup::ButtonToggled(int id, bool checked)
{
  if (!checked || quiet_ || id == index_)
    return;
  index_ = id;
  ShowIndex();
  emit Click();
}

// Checks the button of index_ (or none) and gives the group one tab stop: the
// selected button, or the first while nothing is selected.
void TRadioGroup::ShowIndex()
{
  if (index_ < 0) {
    // An exclusive group will not uncheck its last button.
    group_->setExclusive(false);
    for (QRadioButton* b : std::as_const(buttons_))
      b->setChecked(false);
    group_->setExclusive(true);
  } else if (!buttons_[index_]->isChecked()) {
    buttons_[index_]->setChecked(true);
  }
  const int stop = std::max(index_, 0);
  for (int i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// One column of equal rows below the caption, spread over the height the way
// the classic radio group does it: rows of (height - line - 5) / count pixels,
// the remainder split above and below.
void TRadioGroup::ArrangeButtons()
{
  if (buttons_.isEmpty())
    return;
  const int line = fontMetrics().height();
  const int count = int(buttons_.size());
  const int spread = height() - line - 5;
  const int row = std::max(spread / count, 1);
  const int top = line + 1 + (spread % count) / 2;
  const int width = std::max(this->width() - kItemLeft - 2, 1);
  for (int i = 0; i < count; ++i)
    buttons_[i]->setGeometry(kItemLeft, top + i * row, width, row);
}

void TRadioGroup::resizeEvent(QResizeEvent* event)
{
  QGroupBox::resizeEvent(event);
  ArrangeButtons();
}

void TRadioGroup::changeEvent(QEvent* event)
{
  QGroupBox::changeEvent(event);
  if (event->type() == QEvent::FontChange)
    ArrangeButtons();
}
