#pragma once

#include "Views/Documentation/DocumentationPageView.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class DocumentationSelectionStore;
class DocumentationViewModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QSplitter;
class QStackedWidget;
class UserDefaults;

// The documentation window's content: the searchable topic list beside the chosen topic's page.
class DocumentationView : public QWidget
{
    Q_OBJECT
public:
    DocumentationView(DocumentationSelectionStore &selection, UserDefaults &defaults,
                      QWidget *parent = nullptr);
    ~DocumentationView() override;

    QLineEdit &searchField() const { return *m_search; }
    QListWidget &topicList() const { return *m_list; }
    // None while "Choose a topic" shows.
    DocumentationPageView *page() const { return m_page; }
    DocumentationViewModel &model() const { return *m_model; }

private:
    static constexpr int narrowestSidebar = 190;
    static constexpr int widestSidebar = 320;
    static constexpr int fullTitleRole = Qt::UserRole + 1;
    // The room a row takes beyond its own size hint: the view's item margins.
    static constexpr int listSlack = 8;

    void refresh();
    void refreshList();
    void fitSidebar();
    void refreshPage();
    qint64 textSizeOffset() const;

    UserDefaults &m_defaults;
    std::unique_ptr<DocumentationViewModel> m_model;
    QSplitter *m_splitter;
    QWidget *m_sidebar = nullptr;
    QLineEdit *m_search;
    QListWidget *m_list;
    QStackedWidget *m_detail;
    QLabel *m_placeholder;
    QPointer<DocumentationPageView> m_page;
    bool m_updatingList = false;
};
