// Where a tenant's web addresses live unless it has its own domain.
export const ADMIN_PORTAL_URL = "https://admin.zenlark.dev";
export const TENANT_DOMAIN = "zenlark.app";
export const DEFAULT_WEB_APP_URL = "https://app.zenlark.dev";
