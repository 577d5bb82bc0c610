// The background check of a stored key: a stored key opens the frame at
// once, and the Gateway says afterwards whose it is, or that it is refused.
import { trackedFetch } from "../platform/gateway/reachability";
import { PLACEHOLDER_USER, useSessionStore } from "./session-store";
import { checkSession } from "./signin/device-signin";

export async function refreshSession(): Promise<void> {
  const { gatewayUrl, apiKey } = useSessionStore.getState();
  if (!apiKey) return;
  const check = await checkSession(gatewayUrl, apiKey, trackedFetch);
  const now = useSessionStore.getState();
  // A sign-in or sign-out while the check ran has the last word.
  if (now.apiKey !== apiKey || now.gatewayUrl !== gatewayUrl) return;
  if (check.kind === "refused") {
    useSessionStore.setState({ keyRefused: true });
    return;
  }
  // A Gateway that cannot say now does not make a known user anonymous.
  const user = check.user === PLACEHOLDER_USER && now.user ? now.user : check.user;
  useSessionStore.setState({ keyRefused: false, user });
}
