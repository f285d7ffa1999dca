// The official JavaScript clients against the local gateway: a procedure
// answer and a P0001 refusal through postgrest-js, and a release broadcast
// (text and binary frames) through realtime-js on the terminal's channel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PostgrestClient } from '@supabase/postgrest-js';
import { RealtimeClient } from '@supabase/realtime-js';
import WebSocket from 'ws';

const baseUrl = process.env.REVODIVI_BACKEND_URL;
const anonKey = process.env.REVODIVI_ANON_KEY;
const device = {
  p_device_id: process.env.REVODIVI_TEST_DEVICE_ID,
  p_device_token: process.env.REVODIVI_TEST_DEVICE_TOKEN,
};
const channelName = 'velto-terminal-production-updates';

const rest = new PostgrestClient(`${baseUrl}rest/v1`, {
  headers: { apikey: anonKey, Authorization: `Bearer ${anonKey}` },
});

test('an rpc answers its JSON result', async () => {
  const { data, error, status } = await rest.rpc('get_universal_pos_bootstrap', {
    ...device,
    p_after_id: null,
    p_limit: 100,
  });
  assert.equal(error, null);
  assert.equal(status, 200);
  assert.equal(data.merchant.id, process.env.REVODIVI_DEMO_MERCHANT_ID);
  assert.equal(data.loyalty_rule.currency_minor_digits, 2);
  assert.ok(data.products.length > 0);
});

test('a refused redemption comes back as a P0001 error object', async () => {
  const sale = {
    id: 'compat-sale',
    idempotencyKey: `revodivi-compat-${Date.now()}`,
    customerCodeOrPhone: 'VT-9PLM4R',
    totalMinor: 2000,
    currency: 'USD',
    lineItems: [{ product_id: null, barcode: null, name: 'Sale', quantity: 1, unit_price_minor: 2000 }],
    occurredAt: new Date().toISOString(),
    createdAt: Date.now(),
    status: 'pending',
    customerId: 'c0ffee00-0000-4000-8000-000000000003',
    discountMinor: 500,
    redemptionId: null,
  };
  const { data, error, status } = await rest.rpc('submit_universal_pos_checkout', { ...device, p_sale: sale });
  assert.equal(data, null);
  assert.equal(status, 400);
  assert.equal(error.code, 'P0001');
  assert.equal(error.message, 'Insufficient points');
});

test('the release channel is joined and hears broadcasts in both frame forms', async () => {
  const client = new RealtimeClient(`${baseUrl.replace(/^http/, 'ws')}realtime/v1`, {
    params: { apikey: anonKey },
    transport: WebSocket,
  });
  const heard = [];
  const channel = client.channel(channelName);
  try {
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`heard ${heard.length} broadcasts`)), 20000);
      channel.on('broadcast', { event: 'release' }, (message) => {
        heard.push(message.payload);
        if (heard.length === 2) {
          clearTimeout(timer);
          resolve();
        }
      });
      channel.subscribe(async (state) => {
        if (state !== 'SUBSCRIBED') {
          return;
        }
        for (const [form, version] of [['text', '0.3.19'], ['binary', '0.3.20']]) {
          const answer = await fetch(`${baseUrl}__revodivi/broadcast`, {
            method: 'POST',
            headers: { apikey: anonKey, 'Content-Type': 'application/json' },
            body: JSON.stringify({ event: 'release', payload: { version }, form }),
          });
          assert.equal((await answer.json()).delivered, 1);
        }
      });
    });
    assert.deepEqual(heard, [{ version: '0.3.19' }, { version: '0.3.20' }]);
  } finally {
    await client.removeAllChannels();
    client.disconnect();
  }
});
