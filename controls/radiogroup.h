// A framed group of radio buttons in one column, one selection, titled by its
// frame caption. ItemIndex -1 means no selection. Click is raised whenever an
// item becomes selected, by the user or by SetItemIndex, and never for the item
// that is already selected; clearing the selection raises nothing.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
  Q_OBJECT

public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  QStringList Items() const { return items_; }
  void SetItems(const QStringList& items);  // keeps the selection, clamped, silently
  int ItemIndex() const { return index_; }
  void SetItemIndex(int index);  // clamped to -1..count-1
  QString ItemText() const;     // empty when nothing is selected

  QRadioButton* Button(int index) const { return buttons_.value(index); }

signals:
  void Click();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void ButtonToggled(int id, bool checked);
  void ShowIndex();
  void ArrangeButtons();

  QStringList items_;
  QList<QRadioButton*> buttons_;
  QButtonGroup* group_;
  int index_ = -1;
  bool quiet_ = false;  // true while buttons follow index_ without a Click
};
