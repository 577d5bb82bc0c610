// Session store: the Gateway base URL, the API key and the signed-in user.
import { create } from "zustand";
import { setGatewayConnection } from "../platform/gateway/client";
import { defaultGatewayUrl } from "./defaults";
import { localSettings } from "../platform/settings/local-settings";
import { secretStore } from "../platform/settings/secret-store";

export const API_KEY_KEY = "zenlark_api_key";
export const GATEWAY_URL_KEY = "zenlark_gateway_url";

export interface User {
  id: string;
  email: string;
  name: string;
  image: string | null;
}

export const PLACEHOLDER_USER: User = { id: "user", email: "", name: "User", image: null };

export interface SessionState {
  apiKey: string | null;
  gatewayUrl: string;
  isAuthenticated: boolean;
  user: User | null;
  /** The Gateway answered that it no longer accepts the stored key. */
  keyRefused: boolean;
  /** The stored key is still being read: signed in or not is not known yet. */
  restoring: boolean;
  /** Resolves once the key is in protected storage. */
  setApiKey(key: string, baseUrl?: string | null): Promise<void>;
  setUser(user: User | null): void;
  logout(): Promise<void>;
}

export const useSessionStore = create<SessionState>()((set) => ({
  apiKey: null,
  gatewayUrl: defaultGatewayUrl(),
  isAuthenticated: false,
  user: null,
  keyRefused: false,
  restoring: false,

  setApiKey(key, baseUrl) {
    // The plain copy goes at once, whatever the protected write does.
    localSettings.removeItem(API_KEY_KEY);
    if (baseUrl) localSettings.setItem(GATEWAY_URL_KEY, baseUrl);
    set({
      apiKey: key,
      gatewayUrl: baseUrl || defaultGatewayUrl(),
      isAuthenticated: true,
      keyRefused: false,
    });
    // An empty key reads as signed out at the next start either way;
    // deleting it keeps the secret service free of empty entries.
    return key ? secretStore.set(API_KEY_KEY, key) : secretStore.delete(API_KEY_KEY);
  },

  setUser(user) {
    set({ user, isAuthenticated: user !== null });
  },

  logout() {
    localSettings.removeItem(API_KEY_KEY);
    set({ user: null, apiKey: null, isAuthenticated: false, keyRefused: false });
    return secretStore.delete(API_KEY_KEY);
  },
}));

// The Gateway client knows no session; it is handed the base URL and key
// whenever they change, including through setState.
function feedClient({ gatewayUrl, apiKey }: SessionState): void {
  setGatewayConnection({ baseUrl: gatewayUrl, apiKey });
}
feedClient(useSessionStore.getState());
useSessionStore.subscribe(feedClient);

/**
 * Loads the stored session; `restoring` holds from the call until it is
 * known. A plain key left in the settings store from an older build is
 * still honoured; the next `setApiKey` moves it into protected storage.
 */
export async function initSessionStore(): Promise<void> {
  useSessionStore.setState({ restoring: true });
  let stored: string | null = null;
  try {
    stored = await secretStore.get(API_KEY_KEY);
  } catch (error) {
    console.error("[App] reading the stored API key failed:", error);
  }
  const apiKey = stored || localSettings.getItem(API_KEY_KEY) || null;
  useSessionStore.setState({
    apiKey,
    gatewayUrl: localSettings.getItem(GATEWAY_URL_KEY) || defaultGatewayUrl(),
    isAuthenticated: Boolean(apiKey),
    user: null,
    restoring: false,
  });
}
