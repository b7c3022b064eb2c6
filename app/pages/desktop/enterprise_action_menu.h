#pragma once

#include <QFrame>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;

// The enterprise's letter on a blue gradient square (corner radius 0.35 of the size).
class EnterpriseAvatar : public QWidget {
    Q_OBJECT
public:
    EnterpriseAvatar(const QString& tenantName, int size, QWidget* parent = nullptr);
    const QString& text() const { return _text; }
    void setTenantName(const QString& tenantName);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    int _size;
};

// The capsule at the end of the home navigation: avatar, tenant name and a chevron.
// 32 high, at most 178 wide.
class EnterpriseActionCapsule : public QPushButton {
    Q_OBJECT
public:
    explicit EnterpriseActionCapsule(const QString& tenantName, QWidget* parent = nullptr);
    void setTenantName(const QString& tenantName);
    QString tenantName() const { return _tenantName; }
    QString shownName() const;

private:
    void elide();

    QString _tenantName;
    EnterpriseAvatar* _avatar;
    QLabel* _name;
};

// The menu the capsule opens: the enterprise and account, then "切换企业", "修复本地缓存",
// "分享应用", "读卡诊断" and "退出登录". A click outside or Escape closes it; every entry
// closes it when clicked, then reports itself.
class EnterpriseActionMenu : public QWidget {
    Q_OBJECT
public:
    EnterpriseActionMenu(const QString& tenantName, const QString& account, QWidget* parent = nullptr);

    // Shows the menu below `anchor`, its right edge on the anchor's right edge, kept on screen.
    void popupBelow(QWidget* anchor);
    QPushButton* entry(const QString& objectName) const;

Q_SIGNALS:
    void switchTenantRequested();
    void repairRequested();
    void shareRequested();
    void diagnosticsRequested();
    void logoutRequested();

private:
    QPushButton* addEntry(QWidget* host, const QString& name, const QString& text,
                          void (EnterpriseActionMenu::*signal)());

    QFrame* _frame;
};
