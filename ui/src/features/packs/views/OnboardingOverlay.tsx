import { Button } from "../../../components";
import { primaryDisabled, primaryLabel, STEPS } from "../onboarding/steps";
import { dismissOnboarding, nextStep, useOnboarding } from "../onboarding/store";
import { StepContent } from "./OnboardingSteps";
import "./onboarding.css";

/** The first-run walk-through, above the frame below the title bar while it is shown. */
export function OnboardingOverlay() {
  const { visible, step, busy, error, starters, picked } = useOnboarding();
  if (!visible) return null;
  const dismiss = () => dismissOnboarding();
  return (
    <div className="zl-onb-layer" role="dialog" aria-label="Onboarding">
      <div className="zl-onb-card">
        <div className="zl-onb-head">
          <div className="zl-onb-dots">
            {STEPS.map((s) => (
              <span key={s} className={`zl-onb-dot${s === step ? " zl-onb-dot-on" : ""}`} />
            ))}
          </div>
          <button type="button" className="zl-onb-link" onClick={dismiss}>
            Skip
          </button>
        </div>
        <div className="zl-onb-body">
          <StepContent onDone={dismiss} />
          {error && <div className="zl-onb-error">{error}</div>}
        </div>
        {step !== "done" && (
          <div className="zl-onb-foot">
            <button type="button" className="zl-onb-link" onClick={dismiss}>
              I&apos;ll do this later
            </button>
            <Button
              disabled={primaryDisabled(step, busy, starters.length, picked.length)}
              onClick={() => void nextStep()}
            >
              {primaryLabel(step, busy)}
            </Button>
          </div>
        )}
      </div>
    </div>
  );
}
