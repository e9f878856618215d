#include "mandelbrot/renderservice.h"

#include <QMetaObject>

#include <chrono>
#include <exception>
#include <new>
#include <stdexcept>

namespace {
constexpr std::int64_t kDeliveryInterval = std::int64_t{RenderService::kColumnsIntervalMs} * 1'000'000;  // nanoseconds

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const QString kNoMemory = QStringLiteral("There is not enough memory for the picture.");

QString Reason(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("An unknown error stopped the render.");
    }
}
}

RenderService::RenderService(QObject* parent, int threads)
    : QObject(parent), pool_(threads > 0 ? threads : AllowedCpuCount())
{
}

RenderService::~RenderService()
{
    if (job_)
        job_->Cancel();
    // pool_, destroyed last, joins its threads: a cancelled job ends within milliseconds.
}

std::uint64_t RenderService::Submit(const RenderTask& task)
{
    if (job_)
        job_->Cancel();
    job_.reset();
    picture_.reset();
    const std::uint64_t generation = ++generation_;
    delivered_ = 0;
    running_ = true;
    cancelled_ = false;
    clock_.start();
    try {
        if (task.layout == RenderLayout::Tiles) {
            auto picture = std::make_shared<QImage>(task.gridWidth + 1, task.gridHeight + 1, QImage::Format_RGB32);
            if (picture->isNull())
                throw std::bad_alloc();
            job_ = std::make_shared<RenderJob>(task, reinterpret_cast<std::uint32_t*>(picture->bits()),
                                               picture->bytesPerLine() / 4);
            picture_ = std::move(picture);
        } else {
            job_ = std::make_shared<RenderJob>(task);
        }
        // The window thread is woken for columns at most every kDeliveryInterval: a short render
        // then costs it no wake-up at all, and a long one builds up on screen at a steady pace.
        const auto pending = std::make_shared<DeliveryGate>();
        pending->next.store(Now() + kDeliveryInterval, std::memory_order_relaxed);
        columnsPending_ = pending;
        job_->SetColumnListener([this, pending, generation] {
            if (Now() < pending->next.load(std::memory_order_relaxed) || pending->posted.exchange(true))
                return;
            QMetaObject::invokeMethod(this, [this, generation] { ColumnsChanged(generation); }, Qt::QueuedConnection);
        });
        const int threads = std::max(pool_.Threads(), 1);
        // The window goes on with its own work (the erase of a Draw) while the render starts.
        pool_.KeepOthersOffCallersCpu();
        pool_.Post([this, job = job_, picture = picture_, generation, threads] {
            QString error;
            try {
                job->Run(pool_, threads);
            } catch (...) {
                error = Reason(std::current_exception());
            }
            QMetaObject::invokeMethod(this, [this, generation, error] { JobEnded(generation, error); },
                                      Qt::QueuedConnection);
        });
    } catch (...) {
        // Reported like a failure on the workers: after Submit has returned.
        job_.reset();
        picture_.reset();
        QMetaObject::invokeMethod(this, [this, generation, error = Reason(std::current_exception())] {
            JobEnded(generation, error);
        }, Qt::QueuedConnection);
    }
    return generation;
}

void RenderService::Cancel()
{
    if (!running_ || cancelled_)
        return;
    cancelled_ = true;
    if (job_)
        job_->Cancel();
}

void RenderService::ColumnsChanged(std::uint64_t generation)
{
    if (generation != generation_ || !job_ || cancelled_)
        return;
    columnsPending_->next.store(Now() + kDeliveryInterval, std::memory_order_relaxed);
    columnsPending_->posted.store(false);
    // A receiver may submit the next render: this one's colours stay alive till the end here.
    const std::shared_ptr<const RenderJob> job = job_;
    if (job->Task().layout == RenderLayout::Columns) {
        const int first = delivered_;
        while (delivered_ < job->Columns() && job->ColumnReady(delivered_))
            ++delivered_;
        if (delivered_ > first)
            emit ColumnsFinished(generation, first, delivered_, job->ColumnColours(first), job->Rows());
    }
    if (generation == generation_ && !cancelled_)
        emit Progress(generation, double(job->ColumnsDone()) / job->Columns());
}

void RenderService::JobEnded(std::uint64_t generation, const QString& error)
{
    if (generation != generation_ || !running_)
        return;
    RenderOutcome outcome;
    if (!error.isEmpty()) {
        outcome.status = RenderOutcome::Status::Failed;
        outcome.error = error;
        outcome.outOfMemory = error == kNoMemory;
    } else if (cancelled_ || (job_ && job_->Cancelled())) {
        outcome.status = RenderOutcome::Status::Cancelled;
    } else {
        ColumnsChanged(generation);
        if (generation != generation_)
            return;
        if (picture_)
            outcome.picture = std::move(*picture_);
        if (job_)
            outcome.kept = job_->Kept();
    }
    if (job_)
        outcome.engineMs = job_->EngineMs();
    End(std::move(outcome));
}

void RenderService::End(RenderOutcome outcome)
{
    outcome.elapsedMs = clock_.elapsed();
    lastEngineMs_ = outcome.engineMs;
    running_ = false;
    job_.reset();
    picture_.reset();
    emit Finished(generation_, outcome);
}
