// The numeric field used for every decimal value of the editor: a text field
// with up/down buttons and a thin gauge bar under it that shows, and can set by
// dragging, where the value lies in its range.
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;

class TBMDSpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TBMDSpinEdit(QWidget* parent = nullptr);
    ~TBMDSpinEdit() override;

    // The text as a number, clamped into the range. An empty or malformed text is
    // replaced by MinValue; while the user is still typing in the field the
    // replacement is only returned, and shown when the editing ends.
    double Value();
    // Clamps when MinValue != MaxValue, shows Precision decimals, repaints the
    // gauge and emits Change() when the shown number differs from the old one.
    void SetValue(double value);

    double MinValue() const { return FMinValue; }
    void SetMinValue(double v);
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double v);
    double Increment() const { return FIncrement; }
    void SetIncrement(double v) { FIncrement = v; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int decimals);
    int GuageHeight() const { return FGuageHeight; }
    void SetGuageHeight(int pixels);
    QColor GuageBeginColor() const { return FGuageBeginColor; }
    void SetGuageBeginColor(const QColor& c);
    QColor GuageEndColor() const { return FGuageEndColor; }
    void SetGuageEndColor(const QColor& c);

    QLineEdit* Field() const { return FField; }
    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }
    // Where the gauge bar lies in this widget's coordinates.
    QRect GuageRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // After the value changed by typing, buttons, Up/Down keys, gauge drag or SetValue.
    void Change();
    // The user finished a change: typing ended (Enter, Tab, focus out), a step by
    // a button or the Up/Down keys, or the end of a gauge drag. Never for SetValue.
    void Committed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool HasRange() const { return FMinValue != FMaxValue; }
    double Clamp(double v) const;
    QString Format(double v) const;
    std::optional<double> Parse() const;
    void SetText(const QString& text);
    void Step(int direction);
    void SetFromGuage(int x);
    void EditingFinished();

    QLineEdit* FField;
    QToolButton* FUp;
    QToolButton* FDown;
    double FMinValue = 0.0;
    double FMaxValue = 100.0;
    double FIncrement = 1.0;
    int FPrecision = 0;
    int FGuageHeight = 2;
    QColor FGuageBeginColor;
    QColor FGuageEndColor;
    bool FGuageDrag = false;
    bool FTyped = false; // the user typed since the last commit
    QString FEditedText; // the field's text after its last change
};
