// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// updateserver.py on 127.0.0.1, serving files from a folder of its own.
class UpdateServer
{
public:
    // Waits up to 10 seconds for the server's first output line and reads it as the port; if no
    // line comes or it is not a number, m_port stays 0 and isRunning is false.
    UpdateServer()
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(QUILLARET_UPDATE_SERVER), m_folder.path()});
        // Server errors go straight to the test's stderr, so stdout carries only the port line.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (m_process.waitForReadyRead(10000)) {
            m_port = m_process.readLine().trimmed().toInt();
        }
    }
    ~UpdateServer()
    {
        // The process is killed and awaited so that it does not outlive the object that owns its
        // folder.
        m_process.kill();
        m_process.waitForFinished();
    }
    // Not copyable, because each object owns one running process and one temporary folder.
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    QString folder() const { return m_folder.path(); }

    // pathAndQuery like "/check?body=30101".
    QUrl url(const QString& pathAndQuery, const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(m_port).arg(pathAndQuery));
    }

    bool addFile(const QString& name, const QString& source) const
    {
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(m_folder.filePath(name));
        return QFile::copy(source, m_folder.filePath(name));
    }
    bool addFile(const QString& name, const QByteArray& data) const
    {
        QFile file(m_folder.filePath(name));
        // Returns true only if every byte was written; WriteOnly truncates any existing file of
        // that name.
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }

    // The paths asked for so far, in order.
    QStringList requests() const
    {
        QFile log(m_folder.filePath(QStringLiteral("requests.log")));
        if (!log.open(QIODevice::ReadOnly)) {
            return {};
        }
        // Blank lines are skipped, so a trailing line break adds no empty request; a missing log
        // gives an empty list.
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // After this, requests() is empty until the log is written again.
    void clearRequests() const { QFile::remove(m_folder.filePath(QStringLiteral("requests.log"))); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};
