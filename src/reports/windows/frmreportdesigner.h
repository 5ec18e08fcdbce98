// The designer: the band and object structure in a tree, a property editor for the selection,
// palettes of fields, variables and functions, and a live preview on the window's real data.
// The model is the template itself, so a drawing canvas can later edit the same objects.
// A tool-bar form on the host's context with the common save (F4) and close (Esc) actions; it has
// no module code of its own (its template manager was opened under the module), so it checks no
// right and writes no log entry.
#pragma once

#include "frmbase.h"
#include "reporthost.h"

class QFormLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tamsa::reports {

class TfrmReportDesigner : public TfrmStyleBase
{
    Q_OBJECT
public:
    TfrmReportDesigner(
        ReportHost &host, ReportTemplate tpl, QString fileName, DesignerSave save, QWidget *parent = nullptr);

    ReportTemplate &model() { return m_tpl; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    const PreparedReport &lastPreview() const { return m_preview; }
    bool isModified() const { return m_modified; }

public slots:
    void addBand(tamsa::reports::BandType type);
    void addObject(tamsa::reports::ObjectType type);
    void removeSelected();
    // Band -1 selects the page set-up; object -1 the band itself.
    void select(int band, int object = -1);
    // Appends "[expression]" to the selected text object (the palettes call this).
    void insertExpression(const QString &expression);
    bool save();
    void refreshPreview();
    // Replaces the model by the JSON text, strictly read; false with a message when malformed.
    bool applyJson(const QString &text);

private:
    void rebuildTree();
    void rebuildProperties();
    void changed();
    void reject() override;

    ReportHost &m_host;
    ReportTemplate m_tpl;
    QString m_fileName;
    DesignerSave m_save;
    int m_band = -1, m_object = -1;
    bool m_modified = false;
    PreparedReport m_preview;
    QTreeWidget *m_tree;
    QWidget *m_properties;
    QFormLayout *m_form = nullptr;
    QLabel *m_previewView;
    QListWidget *m_warnings;
    QTreeWidget *m_palette;
    QPlainTextEdit *m_json;
    QTimer *m_previewTimer;
};

} // namespace tamsa::reports
