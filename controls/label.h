// Static text drawn the classic way: at the top of its box, a carriage
// return (alone or before a line feed) breaks the line, and the background
// is either transparent or a colour. A self-sizing label fills only the
// rectangle of its text, so a generous box looks like a label that fits its
// text and keeps its left edge (or its right edge when right-aligned). Text
// is aligned within the contents rectangle; a right margin leaves room for
// a last glyph that overhangs its advance ("f").
#pragma once

#include <QAccessible>
#include <QColor>
#include <QLabel>

class QTimer;

class TLabel : public QLabel, private QAccessible::ActivationObserver {
  Q_OBJECT

public:
  explicit TLabel(const QString& text, QWidget* parent = nullptr);
  ~TLabel() override;

  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool autoSize);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);  // background when not transparent
  void SetFontColor(const QColor& color);

  // Where the text's lines stand inside the box, and the lines as drawn.
  QRect TextRect() const;
  QString ShownText() const;

  // A live reading for screen readers: spoken as "name: text" (the text
  // alone where the name is empty). Every change is announced at once, or,
  // with an interval (which needs a name), at most once per interval while
  // the label shows.
  void SetReading(const QString& name, int interval_ms = 0);
  QString SpokenText() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  int DrawFlags() const;

  void AnnounceIfChanged();
  // The pacing timer runs only while the label shows and a screen reader
  // listens: an idle window wakes for nothing.
  void accessibilityActiveChanged(bool active) override;
  void PaceAnnouncements();

  bool auto_size_ = true;
  QString reading_name_;
  QTimer* announce_timer_ = nullptr;  // only for a reading with an interval
  QString announced_;
  bool transparent_ = true;
  QColor color_;
};
