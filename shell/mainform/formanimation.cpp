/*
 * Fades secondary forms in and out by animating the Qt window opacity, and otherwise shows them
 * with the alpha blending that the Transparency preference asks for. A dynamic property on the
 * form's widget marks a running fade so that IsFormAnimating can report it. A fade-out hides the
 * form only when its animation has finished.
 */
#include "formanimation.h"

#include "calyramanagermainform.h"
#include "services/persistentparameters.h"

#include <QPropertyAnimation>
#include <QVariant>
#include <QWidget>

namespace {

constexpr int kFadeMs = 200;
constexpr const char *kAnimatingProperty = "calyraAnimating";

// The main window never fades, and with no preferences object there is no fade either.
bool FadeApplies(TForm *Form)
{
    return Form != CalyraManagerMainForm && PersistentParameters && !PersistentParameters->Transparency &&
           PersistentParameters->BlendWindows;
}

void Fade(TForm *Form, double From, double To, bool HideAtEnd)
{
    QWidget *w = Form->Widget();
    // The animation is parented to the widget, and DeleteWhenStopped frees it once the fade ends.
    auto *animation = new QPropertyAnimation(w, "windowOpacity", w);
    animation->setDuration(kFadeMs);
    animation->setStartValue(From);
    animation->setEndValue(To);
    w->setProperty(kAnimatingProperty, true);
    // The flag clears first, so IsFormAnimating already reports false when the form hides.
    QObject::connect(animation, &QPropertyAnimation::finished, w, [Form, w, HideAtEnd] {
        w->setProperty(kAnimatingProperty, false);
        if (HideAtEnd) {
            Form->Hide();
            // Back to the opacity its alpha setting gives.
            Form->SetAlphaBlend(Form->GetAlphaBlend());
            Form->Repaint();
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

bool IsFormAnimating(const TForm *Form)
{
    return Form && Form->Widget()->property(kAnimatingProperty).toBool();
}

void ShowFormAnimated(TForm *Form)
{
    if (!Form)
        return;
    if (FadeApplies(Form)) {
        // Opacity goes to 0 before Show, so the form cannot appear at full opacity before the fade
        // starts.
        Form->Widget()->setWindowOpacity(0.0);
        Form->Show();
        Fade(Form, 0.0, 1.0, false);
        return;
    }
    Form->SetAlphaBlendValue(128);
    Form->SetAlphaBlend(PersistentParameters && PersistentParameters->Transparency);
    Form->Show();
}

void HideFormAnimated(TForm *Form)
{
    if (!Form)
        return;
    if (FadeApplies(Form) && Form->GetVisible()) {
        // Pending events run first; the fade then starts from the widget's current opacity, so a
        // form still fading in fades out from where it stands.
        ProcessMessages();
        Fade(Form, Form->Widget()->windowOpacity(), 0.0, true);
        return;
    }
    Form->Hide();
}
