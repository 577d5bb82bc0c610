import { useSessionStore } from "../session-store";

export function KeyRefusedBanner() {
  const refused = useSessionStore((s) => s.keyRefused);
  const logout = useSessionStore((s) => s.logout);
  if (!refused) return null;
  return (
    <div className="zl-banner zl-banner-danger" role="alert">
      <span>The Gateway no longer accepts your key</span>
      <button type="button" className="zl-banner-action" onClick={() => void logout()}>
        Sign in again
      </button>
    </div>
  );
}
