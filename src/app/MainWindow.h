#pragma once

#include <QMainWindow>

#include <functional>

// The program's one top-level window.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    // Asked before the window closes; returning false keeps it open. The signed-in
    // shell uses it to keep the window up while games run.
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<bool()> m_closeGuard;
};
