// What the explorer's folder tree shows, read from its Qt view: for tests
// that look at it after the folders were read on the model's thread.
#pragma once

#include "platform/vcl/forms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileSystemModel>
#include <QTreeView>

namespace testsupport {

// Handles events until the tree's model has read every folder above Folder
// and has had the time to sort them (the rows it brings move the folder's
// row). Call it before the events of the model's first reading are
// handled. False after 20 s.
inline bool WaitForFoldersAbove(QTreeView *View, const QString &Folder)
{
    auto *model = qobject_cast<QFileSystemModel *>(View->model());
    if (!model)
        return false;
    QStringList waiting;
    for (QDir d(Folder); d.cdUp();) {
        waiting << d.absolutePath();
        if (d.isRoot())
            break;
    }
    const QMetaObject::Connection c = QObject::connect(
        model, &QFileSystemModel::directoryLoaded, View, [&](const QString &path) { waiting.removeAll(QDir::cleanPath(path)); });
    QDeadlineTimer deadline(20000);
    while (!waiting.isEmpty() && !deadline.hasExpired()) {
        ProcessMessages();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QObject::disconnect(c);
    for (int i = 0; i < 10; ++i) {
        ProcessMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return waiting.isEmpty();
}

// The tree shows Folder: its current row, selected, every folder above it
// open, and in view.
inline ::testing::AssertionResult TreeShows(QTreeView *View, const QString &Folder)
{
    auto *model = qobject_cast<QFileSystemModel *>(View->model());
    const QModelIndex current = View->currentIndex();
    if (!model || !current.isValid())
        return ::testing::AssertionFailure() << "no current folder";
    if (model->filePath(current) != Folder)
        return ::testing::AssertionFailure() << "current " << model->filePath(current).toStdString();
    if (!View->selectionModel()->isSelected(current))
        return ::testing::AssertionFailure() << "not selected";
    for (QModelIndex p = current.parent(); p.isValid(); p = p.parent())
        if (!View->isExpanded(p))
            return ::testing::AssertionFailure() << model->filePath(p).toStdString() << " closed";
    const QRect row = View->visualRect(current);
    if (!View->viewport()->rect().contains(row))
        return ::testing::AssertionFailure() << "row at " << row.y() << " of " << View->viewport()->height();
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
