#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;

// One copy of the program per home folder. The first copy listens on a local channel named after
// the program id, the user and the home folder; a later copy hands its arguments over as one
// message of text lines ("PARAM" then one argument a line) and ends without a window. The
// channel is guarded by a lock file, so two copies started together cannot both listen.
class TApplicata : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kProgramID = "NNWIMLOVLP";

    // `homeFolder` tells the copies of different homes apart.
    TApplicata(const QString& homeFolder, QObject* parent = nullptr);
    ~TApplicata() override;

    // True when this is the running copy (it now accepts hand-overs); false when another copy
    // runs and has been given `arguments` (this copy should end).
    bool Start(const QStringList& arguments);

    QString ChannelName() const { return name_; }

    // The message a second copy sends, and its reading (the lines after the first).
    static QByteArray Message(const QStringList& arguments, bool oneTurn = false);
    static bool ParseMessage(const QByteArray& message, bool* oneTurn, QStringList* lines);

signals:
    // A second start's argument, one call per argument.
    void Param(const QString& parameter);
    // A message of the "PARAMS" kind, all arguments together.
    void Params(const QStringList& parameters);
    // A second start happened: the running copy comes to the front.
    void Restore();

private:
    bool HandOver(const QStringList& arguments, int waitMs);
    void Accept();

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
