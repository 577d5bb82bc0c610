import { Check, ChevronDown, ChevronUp } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Button, Input } from "../../components";
import { ProductMark } from "../brand";
import { BareTitleBar } from "../main-frame/BareTitleBar";
import { defaultGatewayUrl, PRODUCT_WEB_ADDRESS } from "../defaults";
import { openExternal } from "../../platform/bridge/open-external";
import { useSessionStore } from "../session-store";
import {
  checkSession,
  EXPIRED_MESSAGE,
  NETWORK_FAILURE,
  pollDeviceSignIn,
  startDeviceSignIn,
} from "./device-signin";

type Phase = "idle" | "starting" | "waiting" | "error" | "success";

export const KEY_REFUSED = "The Gateway did not accept this key.";
const KEY_PLACEHOLDER = "zl_live_xxxxxxxxxxxxxxxxxxxxxxxx";

function errorMessage(error: unknown): string {
  const message = error instanceof Error ? error.message : "";
  return message || NETWORK_FAILURE;
}

export function SignInView() {
  const setApiKey = useSessionStore((s) => s.setApiKey);
  const setUser = useSessionStore((s) => s.setUser);
  const [gatewayUrl, setGatewayUrl] = useState(defaultGatewayUrl);
  const [advanced, setAdvanced] = useState(false);
  const [apiKey, setApiKeyField] = useState("");
  const [phase, setPhase] = useState<Phase>("idle");
  const [error, setError] = useState("");
  const [userCode, setUserCode] = useState("");
  const [verificationUrl, setVerificationUrl] = useState("");
  const deviceCode = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);

  const stopPolling = () => {
    if (timer.current) clearInterval(timer.current);
    timer.current = null;
  };
  useEffect(() => stopPolling, []);

  // Trailing slashes would double the one every path starts with.
  const baseUrl = () => (gatewayUrl.trim() || defaultGatewayUrl()).replace(/\/+$/, "");

  const poll = async (base: string) => {
    const code = deviceCode.current;
    if (!code) return;
    try {
      const outcome = await pollDeviceSignIn(base, code);
      // An earlier tick may already have finished the sign-in.
      if (deviceCode.current !== code) return;
      if (outcome.kind === "expired") {
        stopPolling();
        deviceCode.current = null;
        setError(EXPIRED_MESSAGE);
        setPhase("error");
      } else if (outcome.kind === "approved") {
        stopPolling();
        deviceCode.current = null;
        setPhase("success");
        setUser(outcome.user);
        void setApiKey(outcome.apiKey, base);
      }
    } catch (pollError) {
      console.warn("[login] poll failed:", pollError);
    }
  };

  const continueWithGoogle = async () => {
    setError("");
    setPhase("starting");
    const base = baseUrl();
    try {
      const start = await startDeviceSignIn(base);
      deviceCode.current = start.deviceCode;
      setUserCode(start.userCode);
      setVerificationUrl(start.verificationUri);
      setPhase("waiting");
      stopPolling();
      timer.current = setInterval(() => void poll(base), start.pollMs);
      await openExternal(start.verificationUri);
    } catch (startError) {
      stopPolling();
      setError(errorMessage(startError));
      setPhase("error");
    }
  };

  const cancel = () => {
    stopPolling();
    deviceCode.current = null;
    setUserCode("");
    setVerificationUrl("");
    setError("");
    setPhase("idle");
  };

  const signInWithKey = async () => {
    const key = apiKey.trim();
    if (!key) return;
    const base = baseUrl();
    setPhase("starting");
    setError("");
    const check = await checkSession(base, key);
    if (check.kind === "refused") {
      setPhase("idle");
      setError(KEY_REFUSED);
      return;
    }
    setPhase("success");
    setUser(check.user);
    void setApiKey(key, base);
  };

  return (
    <div className="zl-signin">
      <BareTitleBar />
      <aside className="zl-signin-brand">
        <div className="zl-signin-brand-top">
          <ProductMark size={32} className="zl-mark-on-dark" />
          <span className="zl-signin-brand-name">Zenlark</span>
        </div>
        <div className="zl-signin-pitch">
          <h1>
            The AI workbench
            <br />
            <span>for your entire team.</span>
          </h1>
          <p>
            Chat, automate, and build skills — all routed through your company&apos;s own AI
            gateway. Open source. Enterprise ready.
          </p>
          <ul>
            {["Local-first", "Full audit trail", "DLP built-in"].map((point) => (
              <li key={point}>
                <Check size={14} aria-hidden="true" />
                {point}
              </li>
            ))}
          </ul>
        </div>
        <div className="zl-signin-brand-foot">Zenlark · {PRODUCT_WEB_ADDRESS}</div>
      </aside>

      <section className="zl-signin-form">
        <div className="zl-signin-card">
          <div className="zl-signin-small-brand">
            <ProductMark size={28} />
            <span>Zenlark</span>
          </div>
          <h2 className="zl-signin-title">Sign in to Zenlark</h2>
          <p className="zl-signin-lead">
            {phase === "waiting"
              ? "We opened Google in your browser. Finish signing in there — this window will detect it automatically."
              : "Use your Google account to connect this device."}
          </p>

          {phase === "idle" && (
            <div className="zl-signin-idle">
              <button
                type="button"
                className="zl-google-btn"
                onClick={() => void continueWithGoogle()}
              >
                <GoogleMark />
                Continue with Google
              </button>
              <button
                type="button"
                className="zl-link-btn"
                aria-expanded={advanced}
                onClick={() => setAdvanced(!advanced)}
              >
                {advanced ? "Hide advanced" : "Use a different gateway or paste an API key"}
                {advanced ? <ChevronUp size={13} /> : <ChevronDown size={13} />}
              </button>
              {advanced && (
                <form
                  className="zl-signin-advanced"
                  onSubmit={(e) => {
                    e.preventDefault();
                    void signInWithKey();
                  }}
                >
                  <Input
                    label="Gateway URL"
                    value={gatewayUrl}
                    placeholder={defaultGatewayUrl()}
                    onChange={(e) => {
                      setGatewayUrl(e.target.value);
                      setError("");
                    }}
                  />
                  <Input
                    label="API key (optional)"
                    type="password"
                    autoComplete="off"
                    value={apiKey}
                    placeholder={KEY_PLACEHOLDER}
                    onChange={(e) => {
                      setApiKeyField(e.target.value);
                      setError("");
                    }}
                  />
                  <Button type="submit" variant="secondary" disabled={!apiKey.trim()}>
                    Sign in with API key
                  </Button>
                </form>
              )}
              {error && (
                <div className="zl-signin-error" role="alert">
                  {error}
                </div>
              )}
            </div>
          )}

          {phase === "starting" && (
            <div className="zl-signin-status">
              <span className="zl-spinner" aria-hidden="true" />
              Opening Google…
            </div>
          )}

          {phase === "waiting" && (
            <div className="zl-signin-waiting">
              <div className="zl-code-box">
                <div className="zl-code-label">Confirmation code</div>
                <div className="zl-code" data-testid="user-code">
                  {userCode}
                </div>
                <div className="zl-code-hint">
                  Make sure your browser shows this code, then approve the sign-in.
                </div>
              </div>
              <div className="zl-signin-status">
                <span className="zl-pulse-dot" aria-hidden="true" />
                Waiting for you to finish in the browser…
              </div>
              <div className="zl-signin-actions">
                <Button variant="outline" onClick={() => void openExternal(verificationUrl)}>
                  Reopen browser
                </Button>
                <Button variant="ghost" onClick={cancel}>
                  Cancel
                </Button>
              </div>
            </div>
          )}

          {phase === "error" && (
            <div className="zl-signin-idle">
              <div className="zl-signin-error" role="alert">
                {error || "Sign-in failed."}
              </div>
              <Button
                variant="secondary"
                onClick={() => {
                  setError("");
                  setPhase("idle");
                }}
              >
                Try again
              </Button>
            </div>
          )}

          {phase === "success" && (
            <div className="zl-signin-status zl-signin-success">
              <Check size={15} aria-hidden="true" />
              Signed in. Loading workspace…
            </div>
          )}
        </div>
      </section>
    </div>
  );
}

function GoogleMark() {
  return (
    <svg width="16" height="16" viewBox="0 0 48 48" aria-hidden="true">
      <path
        fill="#EA4335"
        d="M24 9.5c3.5 0 6.6 1.2 9.1 3.6l6.8-6.8C35.8 2.4 30.3 0 24 0 14.6 0 6.6 5.4 2.7 13.3l7.9 6.1C12.5 13.6 17.8 9.5 24 9.5z"
      />
      <path
        fill="#4285F4"
        d="M46.1 24.5c0-1.6-.1-3.1-.4-4.5H24v9h12.4c-.5 2.9-2.2 5.3-4.6 6.9l7.4 5.7c4.3-4 6.9-9.9 6.9-17.1z"
      />
      <path
        fill="#FBBC05"
        d="M10.6 28.6c-.5-1.4-.8-3-.8-4.6s.3-3.2.8-4.6l-7.9-6.1C1 16.6 0 20.2 0 24s1 7.4 2.7 10.7l7.9-6.1z"
      />
      <path
        fill="#34A853"
        d="M24 48c6.5 0 11.9-2.1 15.9-5.8l-7.4-5.7c-2.1 1.4-4.8 2.3-8.5 2.3-6.2 0-11.5-4.1-13.4-9.8l-7.9 6.1C6.6 42.6 14.6 48 24 48z"
      />
    </svg>
  );
}
