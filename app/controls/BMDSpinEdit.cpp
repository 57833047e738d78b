/*
 * A numeric field built from a line edit, an up/down button pair at its right and a gauge bar
 * across its bottom. The text is the value: it is read and written with the C locale and clamped
 * to the range when one is set. Change is emitted when the user edits the text or when SetValue
 * changes the value. Committed marks the end of a gesture: a step, a drag released, or an editing
 * end that follows typing. Left-dragging over the widget's own area sets the value from the x
 * position along the gauge, and the event filter sends the field's arrow keys to Step.
 */
#include "app/controls/BMDSpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace {

// Width of the up/down button column.
constexpr int kButtonWidth = 16;

// Keeps digits, signs and the decimal point; everything else typed or pasted is
// dropped rather than refusing the whole edit.
class TNumberFilter final : public QValidator {
public:
    using QValidator::QValidator;
    // Drops every character except ASCII digits, '+', '-' and '.', and moves the cursor left once
    // for each dropped character before it: "1a2" with the cursor at 3 becomes "12" with the
    // cursor at 2. The edit is always accepted.
    State validate(QString& input, int& pos) const override
    {
        QString kept;
        int keptPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input[i];
            if ((c.isDigit() && c.unicode() < 128) || c == u'-' || c == u'+' || c == u'.')
                kept += c;
            else if (i < pos)
                --keptPos;
        }
        input = kept;
        pos = keptPos;
        return Acceptable;
    }
};

} // namespace

TBMDSpinEdit::TBMDSpinEdit(QWidget* parent)
    : QWidget(parent),
      FField(new QLineEdit(this)),
      FUp(new QToolButton(this)),
      FDown(new QToolButton(this)),
      FGuageBeginColor(palette().color(QPalette::Highlight)),
      FGuageEndColor(palette().color(QPalette::Highlight))
{
    // The filter is parented to the field, so the field deletes it.
    FField->setValidator(new TNumberFilter(FField));
    SetText(Format(0.0));
    FField->installEventFilter(this);
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {FUp, FDown}) {
        // The buttons repeat while held and take no focus, so keyboard focus stays in the field.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(FUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
    // textEdited fires for the user's edits only, never for setText.
    // A key the filter drops still reports an edit; only a changed text counts.
    connect(FField, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text == FEditedText)
            return;
        FEditedText = text;
        // Marks typing so that the next editing end emits Committed.
        FTyped = true;
        update();
        emit Change();
    });

    connect(FField, &QLineEdit::editingFinished, this, &TBMDSpinEdit::EditingFinished);
    setFocusProxy(FField);
    // The resize cursor shows over the widget's own area, where a drag sets the value; the
    // children set their own cursors.
    setCursor(Qt::SizeHorCursor);
    FField->setCursor(Qt::IBeamCursor);
    FUp->setCursor(Qt::ArrowCursor);
    FDown->setCursor(Qt::ArrowCursor);
}

TBMDSpinEdit::~TBMDSpinEdit()
{
    // The field outlives this part of the object: QWidget's destructor deletes it,
    // and its focus loss then reports editingFinished and passes events through
    // the filter, neither of which may reach a spin edit that is half destroyed.
    FField->removeEventFilter(this);
    FField->disconnect(this);
}

void TBMDSpinEdit::SetText(const QString& text)
{
    // FEditedText follows every programmatic text, so an edit that leaves the text as set is not
    // reported as a change.
    FEditedText = text;
    FField->setText(text);
}

double TBMDSpinEdit::Clamp(double v) const
{
    if (!HasRange())
        return v;
    // The bounds are sorted first, so a minimum of 10 with a maximum of 0 still clamps into 0 ..
    // 10.
    return std::clamp(v, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
}

QString TBMDSpinEdit::Format(double v) const
{
    // Always "." as decimal separator, whatever the user's locale.
    QString text = QString::number(v, 'f', FPrecision);
    // A tiny negative number rounds to "-0.00"; show it as zero.
    if (text.startsWith(u'-') && QLocale::c().toDouble(text) == 0.0)
        text.remove(0, 1);
    // With precision 2, -0.001 gives "-0.00" and is returned as "0.00".
    return text;
}

std::optional<double> TBMDSpinEdit::Parse() const
{
    bool ok = false;
    // Trimmed and read in the C locale, to match Format. Empty or non-numeric text, or a result
    // that is not finite, gives no value.
    const double v = QLocale::c().toDouble(FField->text().trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Unreadable text gives FMinValue unclamped. A field that has lost focus also has its text
// replaced by that value.
double TBMDSpinEdit::Value()
{
    if (const std::optional<double> v = Parse())
        return Clamp(*v);
    // Rewriting the text under the user's cursor would make a field that was
    // cleared to type a new number impossible to fill; the replacement shows
    // when the editing ends.
    if (!FField->hasFocus())
        SetText(Format(FMinValue));
    update();
    return FMinValue;
}

void TBMDSpinEdit::SetValue(double value)
{
    // The old value is read before the text changes, so that the comparison below can see whether
    // the number differs.
    const std::optional<double> old = Parse();
    const QString text = Format(Clamp(value));
    if (text != FField->text())
        SetText(text);
    update();
    // Compared after rounding by Format: with precision 2, setting 1.004 over "1.00" emits
    // nothing. Unreadable old text always emits Change.
    if (!old || *old != QLocale::c().toDouble(text))
        emit Change();
}

void TBMDSpinEdit::EditingFinished()
{
    // On an editing end, unreadable text becomes the minimum, and an out-of-range number goes
    // through SetValue, which clamps it and emits Change.
    const std::optional<double> v = Parse();
    if (!v)
        SetText(Format(FMinValue));
    else if (Clamp(*v) != *v)
        SetValue(*v);
    update();
    // Committed only when the user typed since the last commit; losing focus without an edit stays
    // silent.
    if (FTyped) {
        FTyped = false;
        emit Committed();
    }
}

void TBMDSpinEdit::SetMinValue(double v)
{
    FMinValue = v;
    update();
}

void TBMDSpinEdit::SetMaxValue(double v)
{
    FMaxValue = v;
    update();
}

void TBMDSpinEdit::SetPrecision(int decimals)
{
    // The number is read with the old precision and written again with the new one. Unreadable
    // text is left as it is.
    const std::optional<double> v = Parse();
    FPrecision = std::clamp(decimals, 0, 15);
    if (v)
        SetText(Format(*v));
}

void TBMDSpinEdit::SetGuageHeight(int pixels)
{
    FGuageHeight = std::max(0, pixels);
    updateGeometry();
    // resizeEvent does not use its argument; it is called directly so that the children are laid
    // out again at once.
    resizeEvent(nullptr);
    update();
}

void TBMDSpinEdit::SetGuageBeginColor(const QColor& c)
{
    FGuageBeginColor = c;
    update();
}

void TBMDSpinEdit::SetGuageEndColor(const QColor& c)
{
    FGuageEndColor = c;
    update();
}

void TBMDSpinEdit::Step(int direction)
{
    // A disabled widget ignores steps that arrive from the button signals or the arrow keys.
    if (!isEnabled())
        return;
    // SetValue clamps the stepped value. FTyped is reset because the step already commits, so a
    // later editing end does not emit Committed a second time.
    SetValue(Value() + direction * FIncrement);
    FTyped = false;
    emit Committed();
}

QRect TBMDSpinEdit::GuageRect() const
{
    // A strip of FGuageHeight pixels at the bottom that stops short of the button column, below
    // the field.
    return QRect(0, height() - FGuageHeight, std::max(0, width() - kButtonWidth), FGuageHeight);
}

QSize TBMDSpinEdit::sizeHint() const
{
    const QSize field = FField->sizeHint();
    // The button column is added to the width and the gauge height to the height of the field.
    return QSize(field.width() + kButtonWidth, field.height() + FGuageHeight);
}

QSize TBMDSpinEdit::minimumSizeHint() const
{
    const QSize field = FField->minimumSizeHint();
    return QSize(field.width() + kButtonWidth, field.height() + FGuageHeight);
}

void TBMDSpinEdit::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    const int fieldWidth = std::max(0, w - kButtonWidth);
    FField->setGeometry(0, 0, fieldWidth, std::max(0, h - FGuageHeight));
    FUp->setGeometry(fieldWidth, 0, kButtonWidth, h / 2);
    // The buttons share the full height, and the lower one takes the odd pixel: a height of 21
    // gives 10 and 11.
    FDown->setGeometry(fieldWidth, h / 2, kButtonWidth, h - h / 2);
}

void TBMDSpinEdit::paintEvent(QPaintEvent*)
{
    const QRect bar = GuageRect();
    if (bar.isEmpty())
        return;
    QPainter painter(this);
    // The whole strip is painted in the palette's Mid color first; without a range nothing else is
    // drawn.
    painter.fillRect(bar, palette().color(QPalette::Mid));
    if (!HasRange())
        return;
    const std::optional<double> v = Parse();
    const double value = v ? Clamp(*v) : FMinValue;
    const double fraction = (value - FMinValue) / (FMaxValue - FMinValue);
    // The fraction of the range gives the filled width: with min 0, max 10, value 2.5 and a
    // 100-pixel bar, 25 pixels are filled.
    const int filled = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * bar.width()));
    if (filled <= 0)
        return;
    // The gradient spans the whole bar, so a partial fill shows only its first part; a disabled
    // widget uses the palette's Dark color for both stops.
    QLinearGradient gradient(bar.left(), 0, bar.right() + 1, 0);
    const bool enabled = isEnabled();
    gradient.setColorAt(0, enabled ? FGuageBeginColor : palette().color(QPalette::Dark));
    gradient.setColorAt(1, enabled ? FGuageEndColor : palette().color(QPalette::Dark));
    painter.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()), gradient);
}

void TBMDSpinEdit::SetFromGuage(int x)
{
    if (!HasRange())
        return;
    const QRect bar = GuageRect();
    if (bar.width() <= 0)
        return;
    // The position is taken relative to the bar and clamped: x 30 on a 100-pixel bar sets min +
    // 0.3 * (max - min).
    const double fraction = std::clamp(static_cast<double>(x - bar.left()) / bar.width(), 0.0, 1.0);
    SetValue(FMinValue + fraction * (FMaxValue - FMinValue));
}

void TBMDSpinEdit::mousePressEvent(QMouseEvent* event)
{
    // Only clicks on the widget's own area reach this handler (the field and buttons take their
    // own). Without a range the click is passed on to QWidget.
    if (event->button() != Qt::LeftButton || !HasRange()) {
        QWidget::mousePressEvent(event);
        return;
    }
    FGuageDrag = true;
    SetFromGuage(event->position().toPoint().x());
}

void TBMDSpinEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (FGuageDrag)
        SetFromGuage(event->position().toPoint().x());
}

void TBMDSpinEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (FGuageDrag && event->button() == Qt::LeftButton) {
        FGuageDrag = false;
        // One Committed per drag, on release, while Change fires for each move.
        emit Committed();
    }
}

void TBMDSpinEdit::changeEvent(QEvent* event)
{
    // Repaints the gauge, whose colors depend on the enabled state and on the palette.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

bool TBMDSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The window's undo and redo act on the project, not on the field's text.
    if (watched == FField && event->type() == QEvent::ShortcutOverride) {
        // Ignoring the ShortcutOverride and consuming the event keeps the line edit from claiming
        // these keys, so the window's undo and redo shortcuts fire instead of the field's own.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination combo = key->keyCombination();
        if (combo == QKeyCombination(Qt::ControlModifier, Qt::Key_Z) ||
            combo == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
            combo == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
            event->ignore();
            return true;
        }
    }
    if (watched == FField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Up and Down step the value and are consumed, so the line edit never moves its cursor for
        // them.
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
