#pragma once
#include <QLabel>

namespace kestrin::window {

/// An image control: shows its picture at its top-left corner, not stretched, and reports
/// clicks and pointer movement with its index in its control array. Like every widget, it
/// receives no mouse events at all while disabled.
class ImageControl : public QLabel {
    Q_OBJECT
public:
    ImageControl(const QString& arrayName, int index, QWidget* parent);
    /// A control that is not part of an array.
    ImageControl(const QString& name, QWidget* parent);

    int index() const { return m_index; }
    /// Copies another control's picture (none clears it), as the cells take stone pictures.
    void setPictureFrom(const ImageControl& other);
    bool hasPicture() const { return !pixmap().isNull(); }

signals:
    void clicked(int index);
    void mouseMoved(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    /// The picture looks the same whether or not the control is enabled.
    void paintEvent(QPaintEvent* event) override;

private:
    int m_index = -1;
    bool m_pressed = false;
};

}  // namespace kestrin::window
